/*
 * Expands the placeholders of call and count templates and formats call dates, times and numbers
 * for them. FillCallTemplate builds one ordered list of placeholder/value pairs from CallInfo and
 * MailboxKeys and hands it to replaceInOrder. FillCountsTemplate does the same for MailboxCounts.
 * The helpers shape single values: the caller number is spaced for speech unless it is a caller-ID
 * word, and the call type code is mapped to a name.
 */
#include "calldata/CallTemplates.h"

#include "common/CallRecord.h"
#include "common/DateFormats.h"
#include "common/ReplaceInOrder.h"

namespace zolt::calldata {

namespace {

// Caller-ID words such as "OUT OF AREA" stay whole even in spoken form. A number "123" in spoken
// form becomes "1 2 3 ", with a trailing blank.
QString callerNumberText(const QString& number, NumberForm form) {
    return form == NumberForm::Plain || isCallerIdWord(number) ? number : SpaceDigits(number);
}

QString callTypeText(const QString& callType) {
    static const QString names[] = {
        QStringLiteral("Incoming Call"),          QStringLiteral("Outgoing Call"),
        QStringLiteral("Voice Message"),          QStringLiteral("Incoming Recorded Call"),
        QStringLiteral("Outgoing Recorded Call"),
    };
    // Only a single character from '0' to '4' names a type, and it indexes names directly: "3"
    // gives "Incoming Recorded Call". An empty text, "5" or "12" gives an empty string.
    if (callType.size() == 1 && callType[0] >= QLatin1Char('0') && callType[0] <= QLatin1Char('4'))
        return names[callType[0].unicode() - '0'];
    return {};
}

} // namespace

QString DefaultMailSubject() {
    return QStringLiteral("<CALL_TYPE> from <CALLER_NAME> - <CALLER_NUMBER>");
}

QString DefaultMailBody() {
    return QStringLiteral("Call Details-\r\n"
                          "Call Type : <CALL_TYPE>\r\n"
                          "Date : <DATE>\r\n"
                          "Time : <TIME>\r\n"
                          "Caller Name : <CALLER_NAME>\r\n"
                          "Caller Number : <CALLER_NUMBER>\r\n"
                          "Contact : <CONTACT>\r\n");
}

// When the text does not parse as a short date, the stored text is returned unchanged.
QString SpokenCallDate(const QString& callDate) {
    const auto date = parseShortDate(callDate);
    return date ? longDate(*date) : callDate;
}

QString SpokenCallTime(const QString& callTime) {
    const auto time = parseSystemTime(callTime);
    return time ? mediumTime(*time) : callTime;
}

bool isCallerIdWord(const QString& number) {
    return number == QStringLiteral("UNKNOWN") || number == QStringLiteral("OUT OF AREA") ||
           number == QStringLiteral("BLOCKED CALL") || number == QStringLiteral("CALLERID UNAVAILABLE");
}

QString FillCallTemplate(const QString& text, const CallInfo& info, const MailboxKeys& keys,
                         NumberForm number) {
    // Because of the order, a caller name containing "<DATE>" is itself expanded by the later date
    // entry. <READ> says read only for ReadFlag 1; any other value says unread. <MESSAGEORCALL>
    // follows hasMessageFile on the call type code.
    return replaceInOrder(
        text, {
                  {QStringLiteral("<CALLER_NUMBER>"), callerNumberText(info.CallerNumber, number)},
                  {QStringLiteral("<CALLER_NAME>"), info.CallerName},
                  {QStringLiteral("<MESSAGE_PATH>"), info.MessagePath},
                  {QStringLiteral("<DATE>"), SpokenCallDate(info.CallDate)},
                  {QStringLiteral("<TIME>"), SpokenCallTime(info.CallTime)},
                  {QStringLiteral("<CONTACT>"), info.Contact},
                  {QStringLiteral("<CALL_TYPE>"), callTypeText(info.CallType)},
                  {QStringLiteral("<LENGTH>"), info.Length},
                  {QStringLiteral("<READ>"),
                   info.ReadFlag == 1 ? QStringLiteral("read") : QStringLiteral("unread")},
                  {QStringLiteral("<MESSAGEORCALL>"),
                   hasMessageFile(info.CallType) ? QStringLiteral("voice message") : QStringLiteral("call")},
                  {QStringLiteral("<PLAY>"), keys.RCPlay},
                  {QStringLiteral("<PREV>"), keys.RCPrevDigit},
                  {QStringLiteral("<EXIT>"), keys.RCCloseRC},
                  {QStringLiteral("<NEXT>"), keys.RCNextDigit},
                  {QStringLiteral("<FIRST>"), keys.RCFirstDigit},
                  {QStringLiteral("<DELETE>"), keys.RCDelete},
                  {QStringLiteral("<MARK>"), keys.RCMarkUsUnRead},
              });
}

QString FillCountsTemplate(const QString& text, const MailboxCounts& counts) {
    // Counts are written in plain decimal. Call placeholders in text are left untouched.
    return replaceInOrder(text,
                          {
                              {QStringLiteral("<NUM_CALLS>"), QString::number(counts.NumOfCalls)},
                              {QStringLiteral("<NUM_MSG>"), QString::number(counts.NumOfMessages)},
                              {QStringLiteral("<NUM_NEW_MSG>"), QString::number(counts.NumOfNewMessages)},
                              {QStringLiteral("<NUM_NEW_CALLS>"), QString::number(counts.NumOfNewCalls)},
                          });
}

QString SpaceDigits(const QString& text) {
    QString out;
    // Two units per input unit is enough, since a surrogate pair takes two units plus one blank.
    out.reserve(text.size() * 2);
    // By code point, so a character outside the basic plane stays whole.
    for (const char32_t cp : text.toUcs4())
        out.append(QString::fromUcs4(&cp, 1)).append(QLatin1Char(' '));
    return out;
}

} // namespace zolt::calldata
