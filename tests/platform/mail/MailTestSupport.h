#pragma once

#include "platform/mail/Mail.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>

namespace zolt::test {

// The eleven values of one Send, with the values a call mail usually has.
struct MailArgs {
    QString server;
    QString fromAddress = QStringLiteral("machine@example.org");
    QString fromName = QStringLiteral("Zolt 2.0 - Varnet Edition");
    QString recipient = QStringLiteral("owner@example.org");
    QString subject = QStringLiteral("Message from Ann - 555 0100");
    QString body = QStringLiteral("Call Details-\r\nCaller Name : Ann\r\n");
    QString attachmentPath;
    QString userName;
    QString password;
    QString text1 = QStringLiteral("Zolt 2.0 - Varnet Edition");
    QString text2 = QStringLiteral("Zolt 2.0 - Varnet Edition");
};

void send(mail::Mail& mail, const MailArgs& args);

// Every Progress and Done of one Mail, in the order they arrived.
class MailEvents {
public:
    struct Event {
        bool done = false;
        qint64 total = 0;
        qint64 sent = 0;
        bool success = false;
        QString error;
    };

    explicit MailEvents(mail::Mail& mail);

    QList<Event> all() const { return events_; }
    QList<Event> dones() const;
    QList<Event> progress() const;
    // Runs the event loop until n Done have arrived.
    bool waitDone(int n = 1, std::chrono::milliseconds limit = std::chrono::seconds(60));

private:
    QList<Event> events_;
};

// Bytes of every value, repeated up to size.
QByteArray binaryBytes(qsizetype size);
bool writeFile(const QString& path, const QByteArray& bytes);

} // namespace zolt::test
