// An envelope address goes into MAIL FROM or RCPT TO as it stands: one that
// holds a line break would send a command of its own. Such an address never
// reaches the server, whether it comes from a damaged outbox entry or is
// handed to the transfer itself.

#include "platform/mail/Mail.h"
#include "platform/mail/SmtpTransfer.h"
#include "tests/platform/mail/MailOutboxFixture.h"
#include "tests/platform/mail/MailTestSupport.h"
#include "tests/support/SmtpServer.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

struct UnsafeAddress {
    const char* name;
    QString from;
    QString to;
};

// Each would add a command where the server reads one, or is no address.
const UnsafeAddress kUnsafe[] = {
    {"recipient with CR LF", QStringLiteral("machine@example.org"),
     QStringLiteral("owner@example.org>\r\nRCPT TO:<thief@example.net")},
    {"recipient with LF", QStringLiteral("machine@example.org"),
     QStringLiteral("owner@example.org>\nRCPT TO:<thief@example.net")},
    {"recipient with CR", QStringLiteral("machine@example.org"),
     QStringLiteral("owner@example.org>\rRCPT TO:<thief@example.net")},
    {"recipient with NUL", QStringLiteral("machine@example.org"),
     QStringLiteral("owner@example.org") + QChar(0)},
    {"recipient with a tab", QStringLiteral("machine@example.org"), QStringLiteral("owner@example.org\tx")},
    {"recipient with DEL", QStringLiteral("machine@example.org"), QStringLiteral("owner@example.org\x7f")},
    {"recipient with next line", QStringLiteral("machine@example.org"),
     QStringLiteral("owner@example.org") + QChar(0x85) + QStringLiteral("RCPT TO:<thief@example.net>")},
    {"recipient in brackets", QStringLiteral("machine@example.org"),
     QStringLiteral("owner@example.org> NOTIFY=NEVER <x@example.org")},
    {"sender with CR LF", QStringLiteral("machine@example.org>\r\nRCPT TO:<thief@example.net"),
     QStringLiteral("owner@example.org")},
};

QByteArray entry(const QString& from, const QString& to, qint64 callAtMs, const QByteArray& subject) {
    QJsonObject o;
    o[QStringLiteral("from")] = from;
    o[QStringLiteral("to")] = QJsonArray{to};
    o[QStringLiteral("recipient")] = to;
    o[QStringLiteral("about")] = QString::fromLatin1(subject);
    o[QStringLiteral("queued")] = double(callAtMs);
    o[QStringLiteral("call")] = double(callAtMs);
    o[QStringLiteral("tries")] = 2;
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n' +
           "From: <machine@example.org>\r\nTo: <owner@example.org>\r\nSubject: " + subject +
           "\r\n\r\nCall Details-\r\n";
}

// Planted before the sound mails, as the oldest calls, so that each would
// be tried first and hold them back.
TEST_F(MailOutboxTest, AKeptMailWithAnUnsafeAddressIsSetAsideAndTheOthersGo) {
    SmtpServer server;
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    ASSERT_TRUE(QDir().mkpath(outbox()));
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - 5 * 60 * 1000;
    qint64 callAt = start;
    int n = 0;
    for (const UnsafeAddress& c : kUnsafe) {
        ASSERT_TRUE(
            writeFile(QDir(outbox()).filePath(
                          QStringLiteral("20261201-0900000%1-aaaaaaaaaaaa.mail").arg(n++, 2, 10, QChar('0'))),
                      entry(c.from, c.to, callAt += 10000, "Damaged")));
    }
    const QByteArray sound[] = {"Call 1", "Call 2", "Call 3"};
    for (const QByteArray& subject : sound) {
        ASSERT_TRUE(
            writeFile(QDir(outbox()).filePath(
                          QStringLiteral("20261201-0900000%1-bbbbbbbbbbbb.mail").arg(n++, 2, 10, QChar('0'))),
                      entry(QStringLiteral("machine@example.org"), QStringLiteral("owner@example.org"),
                            callAt += 10000, subject)));
    }

    MailSettings settings({server.address(), {}, {}});
    auto mail = std::make_unique<mail::Mail>();
    MailEvents events(*mail);
    QString error;
    QStringList problems;
    ASSERT_TRUE(mail->keepIn(outbox(), quickRetries(), &error, &problems, [&] { return settings.get(); }))
        << error.toStdString();
    EXPECT_EQ(problems.size(), qsizetype(std::size(kUnsafe)))
        << problems.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(QDir(outbox()).entryList({QStringLiteral("*.bad")}, QDir::Files).size(),
              qsizetype(std::size(kUnsafe)));

    ASSERT_TRUE(events.waitDone(int(std::size(sound)), 60s));
    for (const auto& done : events.dones())
        EXPECT_TRUE(done.success) << done.error.toStdString();
    EXPECT_TRUE(kept().isEmpty());
    const auto messages = server.messages();
    ASSERT_EQ(messages.size(), qsizetype(std::size(sound)));
    for (qsizetype i = 0; i < messages.size(); ++i)
        EXPECT_EQ(messages[i]["headers"].toObject()["Subject"].toString(), QString::fromLatin1(sound[i]));
    // Nothing of the damaged entries reached the server.
    const QStringList commands = server.commands();
    EXPECT_EQ(commands.filter(QStringLiteral("RCPT")),
              QStringList(qsizetype(std::size(sound)), QStringLiteral("RCPT TO:<owner@example.org>")));
    const QStringList mailFrom = commands.filter(QStringLiteral("MAIL"));
    EXPECT_EQ(mailFrom.size(), qsizetype(std::size(sound)));
    for (const QString& command : mailFrom)
        EXPECT_TRUE(command.startsWith(QStringLiteral("MAIL FROM:<machine@example.org> ")))
            << command.toStdString();
    EXPECT_TRUE(commands.filter(QStringLiteral("thief")).isEmpty()) << commands.join('|').toStdString();
}

// Whoever hands the transfer such an address: the mail fails for good, and
// the server hears nothing at all.
TEST(MailTransferAddresses, AnUnsafeAddressIsRefusedBeforeAnyConnection) {
    SmtpServer server;
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    mail::TransferSettings settings;
    settings.server = *mail::parseServer(server.address());
    settings.replies = mail::ReplyLimits::all(20s);
    const std::atomic_bool cancel{false};
    for (const UnsafeAddress& c : kUnsafe) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = "Subject: x\r\n\r\nbody\r\n";
        QBuffer message(&bytes);
        ASSERT_TRUE(message.open(QIODevice::ReadOnly));
        bool accepted = false;
        const mail::TransferResult result = mail::sendMessage(settings, c.from, {c.to}, message, bytes.size(),
                                                              {}, cancel, [&] { accepted = true; });
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(accepted);
        EXPECT_TRUE(result.refused);
        EXPECT_TRUE(result.error.contains(QStringLiteral("not a plain mail address")))
            << result.error.toStdString();
        EXPECT_FALSE(result.error.contains(QLatin1Char('\n')));
        EXPECT_FALSE(result.error.contains(QLatin1Char('\r')));
    }
    EXPECT_TRUE(server.commands().isEmpty()) << server.commands().join('|').toStdString();

    // A plain one still goes.
    QByteArray bytes = "Subject: plain\r\n\r\nbody\r\n";
    QBuffer message(&bytes);
    ASSERT_TRUE(message.open(QIODevice::ReadOnly));
    const mail::TransferResult result =
        mail::sendMessage(settings, QStringLiteral("machine@example.org"),
                          {QStringLiteral("owner@example.org")}, message, bytes.size(), {}, cancel);
    EXPECT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(server.messages().size(), 1);
}

} // namespace
} // namespace zolt::test
