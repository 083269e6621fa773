/*
 * Expands spoken-text templates for previews. FillCallTemplate puts a call's fields and the six
 * mailbox keys into one fixed replaceInOrder list, with the date and time turned into words by the
 * calldata helpers. The keys come from the installed KeySource when one is set, and otherwise from
 * the stored digit settings, read again at each call. SampleCall builds the call a preview uses,
 * and FillCountsTemplate replaces every count marker with one word.
 */
#include "desktop/foundation/mdlPhoeTTS.h"

#include "calldata/CallTemplates.h"
#include "common/CallRecord.h"
#include "common/Clock.h"
#include "common/DateFormats.h"
#include "common/ReplaceInOrder.h"
#include "common/SettingNames.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "platform/settings/RegistryRoutines.h"

namespace zolt::desktop::mdlPhoeTTS {

namespace {

// One function-local static holds the installed source. It is empty until setKeySource runs, and
// setting an empty function makes currentKeys fall back to the stored keys again.
KeySource& keySource() {
    static KeySource source;
    return source;
}

// Reads the six digit settings afresh on each call, so a value saved in the settings appears in
// the next preview.
MailboxKeys storedKeys() {
    RegistryRoutines reg = appSettings(settings::PhoneDigits::key);
    MailboxKeys keys;
    keys.first = reg.text(settings::PhoneDigits::cmbFirstMessageDigit);
    keys.next = reg.text(settings::PhoneDigits::cmbNextMessageDigit);
    keys.prev = reg.text(settings::PhoneDigits::cmbPrevMessageDigit);
    keys.play = reg.text(settings::PhoneDigits::cmbPlayMessageDigit);
    keys.del = reg.text(settings::PhoneDigits::cmbDelRCDigit);
    keys.exit = reg.text(settings::PhoneDigits::cmbCloseRCDigit);
    return keys;
}

// The desktop's own words for the types "0" to "4"; any other type becomes
// the empty text.
QString callTypeText(const QString& type) {
    static const QString names[] = {
        QStringLiteral("In Coming Call"),          QStringLiteral("Out Going Call"),
        QStringLiteral("Voice Message"),           QStringLiteral("In Coming Recorded Call"),
        QStringLiteral("Out Going Recorded Call"),
    };
    bool number = false;
    const int at = type.toInt(&number);
    // Only a single character parsing to 0 to 4 picks a name. "2" gives "Voice Message", while
    // "02" or "5" give the empty text.
    return number && type.size() == 1 && at >= 0 && at <= 4 ? names[at] : QString();
}

} // namespace

calldata::CallInfo SampleCall() {
    const QDateTime now = zolt::now();
    calldata::CallInfo call;
    call.CallerName = QStringLiteral("Sample Caller Name");
    call.CallerNumber = QStringLiteral("Sample Caller Number");
    // The date and time are stored as text here and are turned into words later by SpokenCallDate
    // and SpokenCallTime, just as a real call's fields are.
    call.CallDate = shortDate(now.date());
    call.CallTime = systemTime(now.time());
    call.MessagePath = globals().gsAppFolder;
    call.Length = QStringLiteral("00:03:25");
    call.Contact = QStringLiteral("Contact");
    // ReadFlag 0 makes <READ> read "unread"; any value other than 1 does the same.
    call.ReadFlag = 0;
    // Type "2" makes <CALL_TYPE> read "Voice Message".
    call.CallType = QStringLiteral("2");
    return call;
}

void setKeySource(KeySource source) {
    keySource() = std::move(source);
}

MailboxKeys currentKeys() {
    return keySource() ? keySource()() : storedKeys();
}

QString FillCallTemplate(const QString& text, const calldata::CallInfo& call) {
    // The keys are taken once per expansion, before any replacement, so all six key placeholders
    // come from the same source.
    const MailboxKeys keys = currentKeys();
    // hasMessageFile alone decides whether <MESSAGEORCALL> becomes "voice message" or "call".
    const bool message = hasMessageFile(call.CallType);
    // Date and time are passed through the calldata speaking helpers, while every other field is
    // inserted as it stands.
    return replaceInOrder(text, {
                                    {QStringLiteral("<CALLER_NUMBER>"), call.CallerNumber},
                                    {QStringLiteral("<CALLER_NAME>"), call.CallerName},
                                    {QStringLiteral("<MESSAGE_PATH>"), call.MessagePath},
                                    {QStringLiteral("<DATE>"), calldata::SpokenCallDate(call.CallDate)},
                                    {QStringLiteral("<TIME>"), calldata::SpokenCallTime(call.CallTime)},
                                    {QStringLiteral("<CONTACT>"), call.Contact},
                                    {QStringLiteral("<CALL_TYPE>"), callTypeText(call.CallType)},
                                    {QStringLiteral("<LENGTH>"), call.Length},
                                    {QStringLiteral("<READ>"),
                                     call.ReadFlag == 1 ? QStringLiteral("read") : QStringLiteral("unread")},
                                    {QStringLiteral("<MESSAGEORCALL>"),
                                     message ? QStringLiteral("voice message") : QStringLiteral("call")},
                                    {QStringLiteral("<PLAY>"), keys.play},
                                    {QStringLiteral("<PREV>"), keys.prev},
                                    {QStringLiteral("<EXIT>"), keys.exit},
                                    {QStringLiteral("<NEXT>"), keys.next},
                                    {QStringLiteral("<FIRST>"), keys.first},
                                    {QStringLiteral("<DELETE>"), keys.del},
                                });
}

QString FillCountsTemplate(const QString& text) {
    // All four count markers get the same literal word whatever the real counts are, so a preview
    // shows where each count would be spoken.
    const QString number = QStringLiteral("Number");
    return replaceInOrder(text, {
                                    {QStringLiteral("<NUM_CALLS>"), number},
                                    {QStringLiteral("<NUM_MSG>"), number},
                                    {QStringLiteral("<NUM_NEW_MSG>"), number},
                                    {QStringLiteral("<NUM_NEW_CALLS>"), number},
                                });
}

} // namespace zolt::desktop::mdlPhoeTTS
