#include "platform/mail/Mail.h"
#include "tests/platform/mail/MailTestSupport.h"
#include "tests/support/Programs.h"
#include "tests/support/SmtpServer.h"

#include <QJsonArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zolt::test {
namespace {

const QString kPassword = QStringLiteral("Pa55-secret-word");

bool hasCommand(const QStringList& commands, const QString& prefix) {
    for (const QString& c : commands) {
        if (c.startsWith(prefix)) {
            return true;
        }
    }
    return false;
}

TEST(MailFailureTest, ServerThatIsDownGivesAClearError) {
    const int port = closedPort();
    ASSERT_GT(port, 0);
    mail::Mail mail;
    MailEvents events(mail);
    MailArgs args;
    args.server = QStringLiteral("127.0.0.1:%1").arg(port);
    args.userName = QStringLiteral("alice");
    args.password = kPassword;
    send(mail, args);
    ASSERT_TRUE(events.waitDone());
    const auto done = events.dones().first();
    EXPECT_FALSE(done.success);
    EXPECT_TRUE(done.error.contains(QStringLiteral("127.0.0.1:%1").arg(port))) << done.error.toStdString();
    EXPECT_FALSE(done.error.contains(kPassword));
    EXPECT_TRUE(events.progress().isEmpty() || events.progress().last().sent == 0);
}

// Accepts connections and never says a word.
class SilentServer {
public:
    SilentServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                sockets_.emplace_back(socket);
            }
        });
    }
    int port() const { return server_.serverPort(); }
    int connections() const { return int(sockets_.size()); }

private:
    QTcpServer server_;
    std::vector<std::unique_ptr<QTcpSocket>> sockets_;
};

TEST(MailFailureTest, ServerThatNeverAnswersEndsInBoundedTime) {
    SilentServer silent;
    ASSERT_GT(silent.port(), 0);
    mail::Mail mail;
    mail.setReplyLimits(mail::ReplyLimits::all(std::chrono::seconds(1)));
    MailEvents events(mail);
    MailArgs args;
    args.server = QStringLiteral("127.0.0.1:%1").arg(silent.port());
    args.userName = QStringLiteral("alice");
    args.password = kPassword;
    send(mail, args);
    ASSERT_TRUE(events.waitDone(1, std::chrono::seconds(30)));
    const auto done = events.dones().first();
    EXPECT_FALSE(done.success);
    EXPECT_FALSE(done.error.isEmpty());
    EXPECT_FALSE(done.error.contains(kPassword));
    EXPECT_EQ(silent.connections(), 1);
}

TEST(MailFailureTest, DestroyingTheSenderMidMailReturnsAndReportsNothing) {
    SilentServer silent;
    bool doneSeen = false;
    {
        mail::Mail mail;
        QObject::connect(&mail, &mail::Mail::Done, &mail, [&] { doneSeen = true; });
        MailArgs args;
        args.server = QStringLiteral("127.0.0.1:%1").arg(silent.port());
        send(mail, args);
        send(mail, args);
        ASSERT_TRUE(waitUntil([&] { return silent.connections() == 1; }));
    }
    spin(std::chrono::milliseconds(200));
    EXPECT_FALSE(doneSeen);
}

// Values that must stop a mail before anything is said to the server.
TEST(MailFailureTest, RefusedValuesSendNothing) {
    SmtpServer server;
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    QTemporaryDir dir;

    struct Case {
        const char* name;
        std::function<void(MailArgs&)> change;
        QString errorPart;
    };
    const std::vector<Case> cases = {
        {"no server", [](MailArgs& a) { a.server.clear(); }, "No mail server"},
        {"server with a blank", [](MailArgs& a) { a.server = "mail server.example"; }, "mail server.example"},
        {"server with a path", [](MailArgs& a) { a.server += "/x?y"; }, "/x?y"},
        {"server with a user", [](MailArgs& a) { a.server = "alice@" + a.server; }, "not a valid host"},
        {"port out of range", [](MailArgs& a) { a.server = "127.0.0.1:70000"; }, "port"},
        {"no recipient", [](MailArgs& a) { a.recipient.clear(); }, "recipient"},
        {"recipient smuggling a command",
         [](MailArgs& a) { a.recipient = "owner@example.org\r\nRCPT TO:<evil@example.net>"; }, "recipient"},
        {"recipient in angle brackets", [](MailArgs& a) { a.recipient = "<owner@example.org>"; },
         "recipient"},
        {"sender smuggling a command",
         [](MailArgs& a) { a.fromAddress = "machine@example.org>\r\nRCPT TO:<evil@example.net"; }, "sender"},
        {"sender that is no address", [](MailArgs& a) { a.fromAddress = "the machine"; }, "sender"},
        {"missing attachment", [&](MailArgs& a) { a.attachmentPath = dir.filePath("gone.wav"); }, "gone.wav"},
        {"attachment that is a folder", [&](MailArgs& a) { a.attachmentPath = dir.path(); }, "not sent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mail::Mail mail;
        MailEvents events(mail);
        MailArgs args;
        args.server = server.address();
        args.userName = QStringLiteral("alice");
        args.password = kPassword;
        c.change(args);
        send(mail, args);
        ASSERT_TRUE(events.waitDone());
        const auto done = events.dones().first();
        EXPECT_FALSE(done.success);
        EXPECT_TRUE(done.error.contains(c.errorPart)) << done.error.toStdString();
        EXPECT_FALSE(done.error.contains(kPassword));
        EXPECT_FALSE(done.error.contains('\r') || done.error.contains('\n'));
    }
    EXPECT_FALSE(hasCommand(server.commands(), "MAIL")) << server.commands().join('\n').toStdString();
    EXPECT_FALSE(hasCommand(server.commands(), "RCPT"));
    EXPECT_TRUE(server.messages().isEmpty());
}

// Caller texts end up in the subject and the names: whatever they hold, they
// cannot add a header, a recipient or a second mail.
TEST(MailFailureTest, HostileTextsCannotAddHeadersOrMails) {
    SmtpServer server;
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    mail::Mail mail;
    MailEvents events(mail);
    MailArgs args;
    args.server = server.address();
    args.subject = QStringLiteral("Hello\r\nBcc: victim@example.net\r\n\r\nforged body");
    args.fromName = QStringLiteral("Eve\"\r\nX-Injected: yes");
    args.text1 = QStringLiteral("Mailer\nX-Also: 1\x01");
    args.body =
        QStringLiteral("line\r\n.\r\nMAIL FROM:<x@example.net>\r\nRCPT TO:<victim@example.net>\r\nDATA\r\n");
    send(mail, args);
    ASSERT_TRUE(events.waitDone());
    ASSERT_TRUE(events.dones().first().success) << events.dones().first().error.toStdString();

    const auto messages = server.messages();
    ASSERT_EQ(messages.size(), 1);
    const QJsonObject m = messages.first();
    QStringList names;
    for (const QJsonValue& v : m["header_names"].toArray()) {
        names.append(v.toString().toLower());
    }
    EXPECT_FALSE(names.contains("bcc"));
    EXPECT_FALSE(names.contains("x-injected"));
    EXPECT_FALSE(names.contains("x-also"));
    EXPECT_EQ(m["rcpt_tos"].toArray().size(), 1);
    const QJsonObject headers = m["headers"].toObject();
    EXPECT_EQ(headers["Subject"].toString(), "Hello Bcc: victim@example.net  forged body");
    EXPECT_EQ(headers["X-Mailer"].toString(), "Mailer X-Also: 1");
    EXPECT_EQ(m["from"].toArray().first().toObject()["name"].toString(), "Eve\" X-Injected: yes");
    EXPECT_EQ(m["body"].toString(), args.body);
    const QStringList commands = server.commands();
    EXPECT_EQ(commands.filter(QRegularExpression("^MAIL")).size(), 1);
    EXPECT_EQ(commands.filter(QRegularExpression("^RCPT")).size(), 1);
}

} // namespace
} // namespace zolt::test
