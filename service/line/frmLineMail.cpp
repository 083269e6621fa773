#include "service/line/frmLine.h"

#include "common/DateFormats.h"
#include "common/RecordFile.h"
#include "common/SettingNames.h"
#include "platform/settings/RegistryRoutines.h"
#include "service/mdlLog.h"

#include <QDateTime>
#include <QRegularExpression>

#include <memory>
#include <optional>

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
    // Runs on the mail's worker thread, with a connection of its own to the
    // settings, kept from try to try: each try reads the values as they
    // stand then, so a server the owner corrected meanwhile is the one
    // tried, without opening and checking the whole database again. A
    // settings file replaced by another is opened anew.
    struct Reader {
        QString database;
        settings::SettingsStore store;
        std::optional<records::FileIdentity> opened;
        // What was read last: a try while the settings cannot be opened
        // (another program holds them locked) goes through the server read before.
        mail::Mail::Account last;
    };
    auto reader = std::make_shared<Reader>();
    reader->database = Reg.store() ? Reg.store()->path() : QString();
    reader->last = {txtSMTP, txtSMTPUserName, txtSMTPPass};
    return [reader]() -> mail::Mail::Account {
        const std::optional<records::FileIdentity> identity =
            reader->database.isEmpty() ? std::nullopt
                                       : records::identityOf(reader->database, records::Link::Followed);
        if (!identity)
            return reader->last;
        if (!reader->store.isOpen() || identity != reader->opened) {
            reader->store.close();
            if (!reader->store.open(reader->database, QString()))
                return reader->last;
            reader->opened = identity;
        }
        RegistryRoutines reg(&reader->store);
        reg.hkey = HKEY_LOCAL_MACHINE;
        reg.KeyRoot = kSettingsRoot;
        reg.Subkey = settings::MailSmtp::key;
        reader->last = {reg.text(settings::MailSmtp::txtSMTP), reg.text(settings::MailSmtp::txtSMTPUserName),
                        reg.text(settings::MailSmtp::txtSMTPPass)};
        return reader->last;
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
                            qint64 callAtMs) {
    const QDateTime call = QDateTime::fromMSecsSinceEpoch(callAtMs);
    QString which = shortDate(call.date()) + QLatin1Char(' ') + systemTime(call.time());
    if (!about.isEmpty())
        which += QStringLiteral(" (\"") + about + QStringLiteral("\")");
    QString text = QStringLiteral("The call mail of %1 to %2 is given up for good and will not be sent: %3.")
                       .arg(which, mail::cleanHeaderText(recipient), reason);
    if (!txtSMTPPass.isEmpty())
        text.replace(txtSMTPPass, QStringLiteral("****"));
    NotifyOwner(text);
}

} // namespace zolt::service
