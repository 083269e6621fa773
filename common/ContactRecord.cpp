/*
 * Turns one contact into its 1794 bytes on disk and back by walking the 27 fields in one fixed
 * order, which both directions share, so the record layout is defined in a single place.
 */
#include "common/ContactRecord.h"

namespace zolt {

namespace {

// The call order is the on-disk order, and the widths add up to kSize (32+64+40+40+... = 1794), so
// adding, removing or reordering a visit changes the file format.
template <typename Record, typename Visit> void forEachField(Record& r, Visit&& visit) {
    visit(r.ContactName);
    visit(r.PicFileName);
    visit(r.CallerName);
    visit(r.CallerNumber);
    visit(r.AnsweringMode);
    visit(r.RunAnsweringMachine);
    visit(r.AnswerReserved);
    visit(r.Greeting);
    visit(r.NumOfRings);
    visit(r.RecordMessage);
    visit(r.Emergency);
    visit(r.EventsMode);
    visit(r.ViewLineControl);
    visit(r.ViewCallerDetails);
    visit(r.CallDisplayStyle);
    visit(r.PlaySound);
    visit(r.SoundFile);
    visit(r.SayText);
    visit(r.TextToSay);
    visit(r.ActionsMode);
    visit(r.SendToMail);
    visit(r.MailAction);
    visit(r.MailTo);
    visit(r.NoticeApp);
    visit(r.AppAction);
    visit(r.AppPath);
    visit(r.Notes);
}

} // namespace

QByteArray ContactRecord::encode() const {
    QByteArray bytes;
    bytes.reserve(kSize);
    forEachField(*this, [&](const auto& field) { bytes.append(field.bytes()); });
    return bytes;
}

std::optional<ContactRecord> ContactRecord::decode(const QByteArray& bytes) {
    // Checking the exact size first keeps the pointer walk below inside bytes.
    if (bytes.size() != kSize)
        return std::nullopt;
    ContactRecord record;
    const char* at = bytes.constData();
    forEachField(record, [&](auto& field) {
        field.setBytes(at);
        at += field.kWidth;
    });
    return record;
}

} // namespace zolt
