/*
 * Queues mails and passes them one at a time to a separately started mail program, postwick, over
 * a channel. SendByQ appends to MailsFiles_ and, when the queue was empty, SendMail starts the
 * program and arms two single-shot timers. startWait_ fires handOver, which sends the head mail,
 * and answerWait_ fires giveUp, which journals a failure. A done answer received while handedOver_
 * is set, or giveUp, calls NextMail, which drops the head, stops both timers and starts the next
 * mail. While the queue is not empty, its head is the mail in progress.
 */
#include "desktop/startup/frmMAPI.h"

#include "common/ChannelMessage.h"
#include "common/FolderKeys.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/mdlLog.h"
#include "platform/channel/uDi.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

namespace zolt::desktop {

namespace {

const QString kNoFile = QStringLiteral("NOFILE");
const QString kSource = QStringLiteral("frmMAPI");

// Tries the executable in gsAppFolder first, then the one beside the running binary. If neither is
// executable it still returns the gsAppFolder path, so giveUp can name that path as missing.
QString defaultProgram() {
    const QString inFolder = globals().gsAppFolder + QStringLiteral("/postwick");
    if (QFileInfo(inFolder).isExecutable())
        return inFolder;
    // An installation folder chosen with ZOLT_HOME may hold no programs.
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/postwick");
    return QFileInfo(beside).isExecutable() ? beside : inFolder;
}

} // namespace

frmMAPI::frmMAPI(const QString& program, const MailRelayTiming& timing, QObject* parent)
    : QObject(parent), program_(program.isEmpty() ? defaultProgram() : program), timing_(timing) {
    setObjectName(QStringLiteral("frmMAPI"));
    udiPostwick = new uDi(this);
    udiPostwick->setObjectName(QStringLiteral("udiPostwick"));
    startWait_ = new QTimer(this);
    startWait_->setSingleShot(true);
    answerWait_ = new QTimer(this);
    answerWait_->setSingleShot(true);
    connect(startWait_, &QTimer::timeout, this, &frmMAPI::handOver);
    connect(answerWait_, &QTimer::timeout, this, &frmMAPI::giveUp);
    connect(udiPostwick, &uDi::MessageArrived, this, &frmMAPI::udiPostwick_MessageArrived);

    // The program is started before any mail is queued. The result of attaching here is not
    // checked, because handOver connects again before each send.
    startPostwick();
    udiPostwick->Connect(kChannelMailHelper);
}

frmMAPI::~frmMAPI() {
    startWait_->stop();
    answerWait_->stop();
    // Unload is sent only when the channel attaches. The flush gives the message its chance to
    // leave before the object goes.
    if (udiPostwick->Connect(kChannelMailHelper)) {
        udiPostwick->Send(channel::mailHelper::kUnload);
        udiPostwick->flush(2000);
    }
    // The mail postwick has in hand still goes out; the others are lost.
    for (qsizetype i = handedOver_ ? 1 : 0; i < MailsFiles_.size(); ++i)
        mdlLog::WriteSysLog(QStringLiteral("The mail to ") + MailsFiles_.at(i).sToAddress +
                                QStringLiteral(" was not sent: the program ended before its turn"),
                            0, kSource);
}

// The start result is not checked: a missing program shows only when answerWait_ runs out.
// SendMail calls this before every mail and relies on a second copy ending at once.
void frmMAPI::startPostwick() {
    // A second postwick ends at once and leaves the running one alone.
    QProcess::startDetached(program_, {QStringLiteral("-gc")}, globals().gsAppFolder);
}

void frmMAPI::SendByQ(const QString& recipient, const QString& Subject, const QString& Content,
                      const QString& FilePath) {
    Mail mail{recipient, Subject, Content, FilePath};
    // An empty path and "NOFILE" both become "NOFILE". A path that staysInside rejects for the
    // Data folder is journalled and dropped, but the mail itself still goes.
    if (FilePath.isEmpty() || FilePath == kNoFile) {
        mail.attachment = kNoFile;
    } else if (!staysInside(globals().gsAppFolder + QStringLiteral("/Data"), FilePath)) {
        // Only the calls' own files travel with a mail.
        mdlLog::WriteSysLog(QStringLiteral("The mail to ") + recipient + QStringLiteral(" goes without \"") +
                                FilePath + QStringLiteral("\": only files of the Data folder are attached"),
                            0, kSource);
        mail.attachment = kNoFile;
    }
    MailsFiles_.append(mail);
    // Only a mail arriving at an empty queue starts a send. For three SendByQ calls in a row, the
    // first calls SendMail and the other two only append, waiting for NextMail.
    if (MailsFiles_.size() == 1)
        SendMail();
}

void frmMAPI::SendMail() {
    if (MailsFiles_.isEmpty())
        return;
    startPostwick();
    handedOver_ = false;
    // answerWait_ counts from SendMail, so it includes the start wait. With the defaults 1000 and
    // 120000, the mail is handed over after 1 s and given up 120 s after SendMail if no done
    // answer comes.
    answerWait_->start(timing_.answerWaitMs);
    startWait_->start(timing_.startWaitMs);
}

void frmMAPI::handOver() {
    // If the channel cannot attach, nothing is sent and handedOver_ stays false. Only answerWait_
    // then moves the queue on.
    if (MailsFiles_.isEmpty() || !udiPostwick->Connect(kChannelMailHelper))
        return;
    const Mail& head = MailsFiles_.first();
    // Fields go out in the order address, subject, content, attachment.
    udiPostwick->Send(buildMessage(kChannelMailHelper, channel::mailHelper::kSendMail,
                                   {head.sToAddress, head.sSubject, head.sContent, head.attachment}));
    handedOver_ = true;
}

void frmMAPI::udiPostwick_MessageArrived(const QString& text) {
    // Only the text before the first CRLF is compared with kDone; a message without CRLF is
    // compared whole.
    const QString keyword = text.section(QStringLiteral("\r\n"), 0, 0);
    // Only the answer to a mail handed over moves the queue on.
    if (keyword == channel::mailHelper::kDone && handedOver_)
        NextMail();
}

// On an empty queue this does nothing.
void frmMAPI::NextMail() {
    if (MailsFiles_.isEmpty())
        return;
    MailsFiles_.removeFirst();
    handedOver_ = false;
    // Both timers stop, so a pending handOver or giveUp meant for the finished mail cannot act on
    // the next head.
    startWait_->stop();
    answerWait_->stop();
    if (!MailsFiles_.isEmpty())
        SendMail();
}

void frmMAPI::giveUp() {
    if (MailsFiles_.isEmpty())
        return;
    // The reason is chosen when the wait runs out: a program_ that is not executable is reported
    // missing, otherwise as not answering.
    const QString why = !QFileInfo(program_).isExecutable()
                            ? QStringLiteral("the mail program ") + program_ + QStringLiteral(" is missing")
                            : QStringLiteral("the mail program did not answer");
    mdlLog::WriteSysLog(QStringLiteral("The mail to ") + MailsFiles_.first().sToAddress +
                            QStringLiteral(" could not be sent: ") + why,
                        1, kSource);
    // A given-up mail is dropped like a sent one, not retried.
    NextMail();
}

} // namespace zolt::desktop
