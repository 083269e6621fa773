#include "service/line/frmLine.h"

#include "common/DateFormats.h"
#include "common/SettingNames.h"
#include "platform/settings/RegistryRoutines.h"
#include "service/mdlLog.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

namespace zolt::service {

namespace {

// When the next try is, as the owner reads it: the time, and the day too
// when it is not today.
QString tryTime(qint64 waitMs) {
    const QDateTime at = QDateTime::currentDateTime().addMSecs(waitMs);
    if (at.date() == QDate::currentDate())
        return QStringLiteral("at ") + systemTime(at.time());
    return QStringLiteral("on ") + shortDate(at.date()) + QStringLiteral(" at ") + systemTime(at.time());
}

} // namespace

mail::Mail::AccountNow frmLine::MailAccountNow() const {
    const QString database = Reg.store() ? Reg.store()->path() : QString();
    // What was read last: a try while the settings cannot be opened (another
    // program holds them locked) goes through the server read before.
    auto last =
        std::make_shared<mail::Mail::Account>(mail::Mail::Account{txtSMTP, txtSMTPUserName, txtSMTPPass});
    // Runs on the mail's worker thread: a connection of its own to the
    // settings, opened for the try, so that a server the owner corrected
    // meanwhile is the one tried.
    return [database, last]() -> mail::Mail::Account {
        if (database.isEmpty() || !QFileInfo::exists(database))
            return *last;
        settings::SettingsStore store;
        if (!store.open(database, QString()))
            return *last;
        RegistryRoutines reg(&store);
        reg.hkey = HKEY_LOCAL_MACHINE;
        reg.KeyRoot = kSettingsRoot;
        reg.Subkey = settings::MailSmtp::key;
        *last = {reg.text(settings::MailSmtp::txtSMTP), reg.text(settings::MailSmtp::txtSMTPUserName),
                 reg.text(settings::MailSmtp::txtSMTPPass)};
        return *last;
    };
}

void frmLine::Mail1_Waiting(int mails, const QString& reason, qint64 waitMs) {
    sMailWaitNotice_ = mails == 1 ? QStringLiteral("A call mail cannot be sent now: %1. It is kept and tried "
                                                   "again %2; you are told when it has gone.")
                                        .arg(reason, tryTime(waitMs))
                                  : QStringLiteral("%1 call mails cannot be sent now: %2. They are kept and "
                                                   "tried again %3; you are told when they have gone.")
                                        .arg(mails)
                                        .arg(reason, tryTime(waitMs));
    // A desktop that was not running hears of it at the next try.
    if (NotifyOwner(sMailWaitNotice_))
        sMailWaitNotice_.clear();
}

void frmLine::Mail1_StillWaiting(const QString&, const QString&, int, qint64 waitMs) {
    if (sMailWaitNotice_.isEmpty())
        return;
    // The time of the next try as it is now.
    static const QRegularExpression kNextTry(QStringLiteral("again (at|on) [^;]*;"));
    sMailWaitNotice_.replace(kNextTry, QStringLiteral("again ") + tryTime(waitMs) + QLatin1Char(';'));
    if (NotifyOwner(sMailWaitNotice_))
        sMailWaitNotice_.clear();
}

void frmLine::Mail1_Went(int sent) {
    sMailWaitNotice_.clear();
    if (sent <= 0)
        return;
    const QString text = sent == 1
                             ? QStringLiteral("The call mail that waited has been sent.")
                             : QStringLiteral("The %1 call mails that waited have been sent.").arg(sent);
    mdlLog::WriteSysLog(text, 0, QStringLiteral("Mail1_Went"));
    NotifyOwner(text);
}

void frmLine::Mail1_GivenUp(const QString& reason, const QString& recipient, const QString& about,
                            qint64 keptAtMs) {
    const QDateTime kept = QDateTime::fromMSecsSinceEpoch(keptAtMs);
    QString which = shortDate(kept.date()) + QLatin1Char(' ') + systemTime(kept.time());
    if (!about.isEmpty())
        which += QStringLiteral(" (\"") + about + QStringLiteral("\")");
    QString text = QStringLiteral("The call mail of %1 to %2 is given up for good and will not be sent: %3.")
                       .arg(which, mail::cleanHeaderText(recipient), reason);
    if (!txtSMTPPass.isEmpty())
        text.replace(txtSMTPPass, QStringLiteral("****"));
    NotifyOwner(text);
}

} // namespace zolt::service
