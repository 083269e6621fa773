/*
 * Matches calls against the contacts file below the installation folder and turns a matched
 * contact's stored modes into call options. FindContact scans for the first record with the
 * caller's number and hands it to SetContactOptions. SetContactOptions tests the answering, events
 * and actions modes separately, and reads the hub's settings only when events follow the defaults.
 * ContactNames reads just the name and number fields, block by block, into a hash keyed by both.
 * GetContactName takes a fresh snapshot for each lookup.
 */
#include "calldata/mdlContacts.h"

#include "common/AppFolder.h"
#include "common/ContactsFile.h"
#include "common/RecordFile.h"

#include <algorithm>
#include <optional>

namespace zolt::mdlContacts {

namespace {

// Blanks are trimmed before converting, so " 3 " gives 3, while empty or non-numeric text gives
// nullopt rather than 0.
std::optional<long> wholeNumber(const QString& text) {
    bool ok = false;
    const long n = text.trimmed().toLong(&ok);
    return ok ? std::optional<long>(n) : std::nullopt;
}

// Any nonzero whole number means yes: "2" and "-1" set the flag, "0" clears it, and unconvertible
// text gives nullopt.
std::optional<bool> yesNo(const QString& text) {
    const auto n = wholeNumber(text);
    return n ? std::optional<bool>(*n != 0) : std::nullopt;
}

// When the field's text does not convert, the option keeps whatever value it had before.
template <typename Field> void setFlag(bool& option, const Field& field) {
    if (const auto v = yesNo(field.text()))
        option = *v;
}

// Same rule as setFlag, for numeric options; the long is cast to int.
template <typename Field> void setNumber(int& option, const Field& field) {
    if (const auto v = wholeNumber(field.text()))
        option = int(*v);
}

// Settings values as the call reset reads them: a missing value is off, 0 or
// empty; a present one that does not convert leaves the option alone.
void readFlag(bool& option, RegistryRoutines& settings, const QString& name) {
    const QVariant value = settings.GetRegistryValue(name);
    if (!value.isValid()) {
        option = false;
        return;
    }
    if (const auto v = yesNo(value.toString()))
        option = *v;
}

void readNumber(int& option, RegistryRoutines& settings, const QString& name) {
    const QVariant value = settings.GetRegistryValue(name);
    if (!value.isValid()) {
        option = 0;
        return;
    }
    if (const auto v = wholeNumber(value.toString()))
        option = int(*v);
}

void readText(QString& option, RegistryRoutines& settings, const QString& name) {
    option = settings.text(name);
}

} // namespace

QString FindContact(const QString& callerName, const QString& callerNumber, calldata::CallOptions& options,
                    ContactRecord& rec, RegistryRoutines settings) {
    Q_UNUSED(callerName);
    // A call without a number must not take the rules of a contact whose
    // number field was left blank.
    if (callerNumber.isEmpty())
        return QStringLiteral("-1");
    // Compares the stored number with callerNumber exactly as given. The scan stops at the first
    // match, so later contacts with the same number are never used.
    const auto found = contacts::findFirst(
        appFolder(), [&](const ContactRecord& r) { return r.CallerNumber.text() == callerNumber; });
    if (!found)
        return QStringLiteral("-1");
    // rec changes only on a match, so the "-1" returns leave both rec and options untouched.
    rec = found->record;
    SetContactOptions(options, rec, std::move(settings));
    // The record number comes back as decimal text, e.g. record 7 gives "7".
    return QString::number(found->recordNumber);
}

// A mode equal to none of the tested constants leaves that group's options as they were.
void SetContactOptions(calldata::CallOptions& options, const ContactRecord& rec, RegistryRoutines settings) {
    const QString answering = rec.AnsweringMode.text();
    // Drop and ignore are only ever set true here; nothing in this function clears them.
    if (answering == ContactAnswerMode::AnswerAndDrop)
        options.bContactDrop = true;
    if (answering == ContactAnswerMode::DoNotAnswer)
        options.bContactIgnore = true;
    if (answering == ContactAnswerMode::Specific) {
        options.bRecordCalls = false;
        setFlag(options.chkRunAnsIfNotAnswered, rec.RunAnsweringMachine);
        // ".wav" is appended even to an empty greeting, e.g. "Hello" becomes "Hello.wav".
        options.CmbGreetsMessages = rec.Greeting.text() + QStringLiteral(".wav");
        setFlag(options.cmdRecordMessage, rec.RecordMessage);
        setNumber(options.txtNumOfRing, rec.NumOfRings);
    }

    const QString events = rec.EventsMode.text();
    if (events == ContactActionMode::AsDefault) {
        // The defaults may have changed since the last reset.
        settings.Subkey = QStringLiteral("Events\\TabInCommingCall");
        readFlag(options.chkViewLineControl_IC, settings, QStringLiteral("chkViewLineControl_IC"));
        readNumber(options.cmbCallDisplayStyleIncomming, settings,
                   QStringLiteral("cmbCallDisplayStyleIncomming"));
        readFlag(options.chkICViewCD, settings, QStringLiteral("chkICViewCD"));
        readFlag(options.chkPlayInCall, settings, QStringLiteral("chkPlayInCall"));
        readText(options.CmbPlayWhenCall, settings, QStringLiteral("CmbPlayWhenCall"));
        readFlag(options.chkSayInCommingCall, settings, QStringLiteral("chkSayInCommingCall"));
        readText(options.IC_txtTTS, settings, QStringLiteral("IC_txtTTS"));
    }
    // Only the four flags are cleared; the display style, sound file and text keep their values.
    if (events == ContactActionMode::Nothing) {
        options.chkICViewCD = false;
        options.chkViewLineControl_IC = false;
        options.chkPlayInCall = false;
        options.chkSayInCommingCall = false;
    }
    if (events == ContactActionMode::Specific) {
        setFlag(options.chkICViewCD, rec.ViewCallerDetails);
        setNumber(options.cmbCallDisplayStyleIncomming, rec.CallDisplayStyle);
        setFlag(options.chkViewLineControl_IC, rec.ViewLineControl);
        setFlag(options.chkPlayInCall, rec.PlaySound);
        options.CmbPlayWhenCall = rec.SoundFile.text();
        setFlag(options.chkSayInCommingCall, rec.SayText);
        options.IC_txtTTS = rec.TextToSay.text();
    }

    const QString actions = rec.ActionsMode.text();
    // Nothing clears only the mail flag; the app options and any other mode leave mail and app
    // settings alone.
    if (actions == ContactActionMode::Nothing)
        options.chkSendToMail = false;
    if (actions == ContactActionMode::Specific) {
        setNumber(options.cmbActMail, rec.MailAction);
        setFlag(options.chkSendToMail, rec.SendToMail);
        options.txtMailTo = rec.MailTo.text();
        setNumber(options.cmbActApp, rec.AppAction);
        setFlag(options.chkApp, rec.NoticeApp);
        options.txtAppTo = rec.AppPath.text();
    }
}

QString GetContactName(const QString& callerName, const QString& callerNumber) {
    if (callerNumber.isEmpty())
        return {};
    // Loads a whole snapshot for a single name, so callers naming many calls should keep one
    // ContactNames.
    return ContactNames::load().name(callerName, callerNumber);
}

ContactNames ContactNames::load() {
    // Three fields of each record, a block at a time: the contacts of a
    // hundred thousand callers are 180 MB, of which these are a tenth.
    constexpr int kBlockRecords = 512;
    // ContactName and PicFileName precede CallerName in the record, so the name starts after their
    // two widths and the number right after the name.
    constexpr int kCallerNameOffset =
        decltype(ContactRecord::ContactName)::kWidth + decltype(ContactRecord::PicFileName)::kWidth;
    constexpr int kCallerNumberOffset = kCallerNameOffset + decltype(ContactRecord::CallerName)::kWidth;
    using records::LockedFile;
    ContactNames names;
    const auto path = contacts::contactsFilePath(appFolder());
    auto file =
        path ? LockedFile::open(*path, LockedFile::Open::Existing, LockedFile::Lock::Shared) : std::nullopt;
    if (!file)
        return names;
    records::RecordBlocks blocks(std::move(*file), ContactRecord::kSize, kBlockRecords);
    ContactRecord r;
    // Records count from 1. With 1200 records, blocks start at 1, 513 and 1025, and the last one
    // holds 1200 - 1025 + 1 = 176.
    for (int first = 1; first <= blocks.count(); first += kBlockRecords) {
        const int n = std::min(kBlockRecords, blocks.count() - first + 1);
        const char* block = blocks.read(first, n);
        // A failed block read ends the scan; the names gathered so far are still returned.
        if (!block)
            break;
        for (int k = 0; k < n; ++k) {
            const char* record = block + qsizetype(k) * ContactRecord::kSize;
            r.CallerName.setBytes(record + kCallerNameOffset);
            r.CallerNumber.setBytes(record + kCallerNumberOffset);
            std::pair<QString, QString> caller{r.CallerName.text(), r.CallerNumber.text()};
            // The first record of each name and number pair wins. ContactName is decoded only for
            // new pairs.
            if (names.byCaller_.contains(caller))
                continue;
            r.ContactName.setBytes(record);
            names.byCaller_.insert(std::move(caller), r.ContactName.text());
        }
    }
    return names;
}

QString ContactNames::name(const QString& callerName, const QString& callerNumber) const {
    // An empty number never matches, even when a contact stores an empty number.
    if (callerNumber.isEmpty())
        return {};
    // value() yields an empty string when no contact has this pair.
    return byCaller_.value({callerName, callerNumber});
}

} // namespace zolt::mdlContacts
