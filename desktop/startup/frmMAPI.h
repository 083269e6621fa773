#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QTimer;

namespace zolt {
class uDi;
}

namespace zolt::desktop {

// The mail relay's waits.
struct MailRelayTiming {
    // The pause between starting postwick and handing it a mail.
    int startWaitMs = 1000;
    // The longest wait for postwick's answer to one mail, start included;
    // a mail not answered by then is given up.
    int answerWaitMs = 120000;
};

// The mail relay: a hidden window that passes the mails the service hands
// over on channel 211 (and the forwarding settings' test mail) to the sibling
// mail program postwick, one at a time on channel 112, and sends the next
// when postwick reports the last one done. Building it is its load: postwick
// is started and the channel attached.
class frmMAPI : public QObject {
    Q_OBJECT
public:
    // One mail of the queue; attachment is a file path or "NOFILE".
    struct Mail {
        QString sToAddress;
        QString sSubject;
        QString sContent;
        QString attachment;
    };

    // program: the mail program to start; empty means postwick of the
    // installation folder (or the one beside this program).
    explicit frmMAPI(const QString& program = QString(), const MailRelayTiming& timing = MailRelayTiming(),
                     QObject* parent = nullptr);
    // Asks postwick to end; mails still waiting are lost (and journalled).
    ~frmMAPI() override;

    void SendByQ(const QString& recipient, const QString& Subject, const QString& Content,
                 const QString& FilePath);
    void SendMail();
    void NextMail();
    void udiPostwick_MessageArrived(const QString& text);

    const QList<Mail>& MailsFiles() const { return MailsFiles_; }
    // The program the relay starts.
    QString program() const { return program_; }

    uDi* udiPostwick = nullptr;

private:
    void startPostwick();
    void handOver();
    void giveUp();

    QString program_;
    MailRelayTiming timing_;
    QList<Mail> MailsFiles_;
    QTimer* startWait_ = nullptr;
    QTimer* answerWait_ = nullptr;
    // The head mail went to postwick and its answer is due.
    bool handedOver_ = false;
};

} // namespace zolt::desktop
