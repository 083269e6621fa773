/*
 * Builds contact records for tests. contactRecord fills in the name, caller name, number and
 * answering mode, and sets every other field it touches to a fixed "0" or "1". sampleContact
 * starts from that record and changes only the fields a new card saves differently.
 */
#include "tests/support/SampleContact.h"

namespace zolt::test {

ContactRecord contactRecord(const QString& name, const QString& callerName, const QString& number,
                            const QString& answering) {
    ContactRecord r;
    r.ContactName = name;
    r.CallerName = callerName;
    r.CallerNumber = number;
    r.AnsweringMode = answering;
    r.AnswerReserved = QStringLiteral("0");
    r.Emergency = QStringLiteral("0");
    r.EventsMode = QStringLiteral("1");
    r.ViewLineControl = QStringLiteral("0");
    r.ViewCallerDetails = QStringLiteral("0");
    r.CallDisplayStyle = QStringLiteral("0");
    r.PlaySound = QStringLiteral("0");
    r.SayText = QStringLiteral("0");
    r.ActionsMode = QStringLiteral("1");
    return r;
}

ContactRecord sampleContact(const QString& name, const QString& callerName, const QString& number,
                            const QString& picture) {
    // The answering mode stays at contactRecord's default "1". ViewCallerDetails is switched from
    // "0" to "1", and the picture may be left empty.
    ContactRecord r = contactRecord(name, callerName, number);
    r.PicFileName = picture;
    r.ViewCallerDetails = QStringLiteral("1");
    r.SendToMail = QStringLiteral("0");
    r.MailAction = QStringLiteral("0");
    r.NoticeApp = QStringLiteral("0");
    r.AppAction = QStringLiteral("0");
    return r;
}

} // namespace zolt::test
