/*
 * Tests of mail::Mail that send real mails to a local SmtpServer and check what arrives. Each test
 * fills MailArgs and calls send. It then waits through MailEvents for the Done and inspects the
 * server's parsed messages, its command log or the raw bytes it took. MailSendTest covers the
 * message's content, encoding, recipients, progress and queueing. MailAuthTest covers when a login
 * is sent and how a refused one is reported. MailTlsTest adds a generated certificate to cover
 * STARTTLS and the kept-mail retry after a refused login.
 */
#include "platform/mail/Mail.h"
#include "tests/platform/mail/MailTestSupport.h"
#include "tests/support/Programs.h"
#include "tests/support/SmtpServer.h"

#include <QHostInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

namespace zolt::test {
namespace {

// Turns a JSON array of strings into a QStringList in order; a value that is not an array gives an
// empty list, and a non-string entry becomes an empty string.
QStringList toList(const QJsonValue& value) {
    QStringList list;
    for (const QJsonValue& v : value.toArray()) {
        list.append(v.toString());
    }
    return list;
}

// The mail's Done came and says it went out.
testing::AssertionResult delivered(MailEvents& events) {
    // Without a Done within waitDone's limit the assertion fails with "no Done"; otherwise only
    // the first Done is judged, and its error text becomes the failure message so the test output
    // shows why sending failed.
    if (!events.waitDone())
        return testing::AssertionFailure() << "no Done";
    const auto done = events.dones().first();
    if (!done.success)
        return testing::AssertionFailure() << done.error.toStdString();
    return testing::AssertionSuccess();
}

// Matches by prefix so "AUTH PLAIN ..." counts as AUTH; the match is case-sensitive and an empty
// log gives false.
bool hasCommand(const QStringList& commands, const QString& prefix) {
    for (const QString& c : commands) {
        if (c.startsWith(prefix)) {
            return true;
        }
    }
    return false;
}

// Members are built in declaration order, so events is bound to an already built mail and,
// destroyed in reverse order, goes away before it.
class MailSendTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A server that failed to start ends the test here, with the server's own output as the
        // reason; every test then sends to this server.
        ASSERT_TRUE(server.started()) << server.output().toStdString();
        args.server = server.address();
    }

    // Writes the bytes into the temporary directory under the given name; a failed write is only
    // an EXPECT, so the path is still returned and the test goes on to report what follows.
    QString attachment(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }

    QTemporaryDir dir;
    SmtpServer server;
    MailArgs args;
    mail::Mail mail;
    MailEvents events{mail};
};

// SetUp sets only the server, so the sender, recipient, names and body expected below come from
// MailArgs' defaults; the attachment name carries spaces, digits and a date.
TEST_F(MailSendTest, CallMailWithItsMessageReachesTheServer) {
    const QByteArray wave = binaryBytes(50000);
    args.attachmentPath = attachment(QStringLiteral("Ann 555 0100 12-13-2026_10-15-30 PM.wav"), wave);
    send(mail, args);
    ASSERT_TRUE(events.waitDone());
    const auto done = events.dones().first();
    EXPECT_TRUE(done.success) << done.error.toStdString();
    // A successful Done must also carry no error text at all.
    EXPECT_TRUE(done.error.isEmpty());

    const auto messages = server.messages();
    ASSERT_EQ(messages.size(), 1);
    const QJsonObject m = messages.first();
    EXPECT_EQ(m["mail_from"].toString(), "machine@example.org");
    EXPECT_EQ(toList(m["rcpt_tos"]), QStringList{"owner@example.org"});
    const QJsonObject from = m["from"].toArray().first().toObject();
    EXPECT_EQ(from["name"].toString(), "Zolt 2.0 - Varnet Edition");
    EXPECT_EQ(from["addr"].toString(), "machine@example.org");
    EXPECT_EQ(m["to"].toArray().first().toObject()["addr"].toString(), "owner@example.org");
    const QJsonObject headers = m["headers"].toObject();
    EXPECT_EQ(headers["Subject"].toString(), "Message from Ann - 555 0100");
    EXPECT_EQ(headers["X-Mailer"].toString(), "Zolt 2.0 - Varnet Edition");
    EXPECT_TRUE(headers.contains("Date"));
    EXPECT_TRUE(headers["Message-ID"].toString().startsWith('<'));
    // The body's lines end in CRLF, with nothing after the last one.
    EXPECT_EQ(m["body"].toString(), "Call Details-\r\nCaller Name : Ann\r\n");
    EXPECT_TRUE(m["defects"].toArray().isEmpty());

    const QJsonArray files = m["attachments"].toArray();
    ASSERT_EQ(files.size(), 1);
    const QJsonObject file = files.first().toObject();
    EXPECT_EQ(file["filename"].toString(), "Ann 555 0100 12-13-2026_10-15-30 PM.wav");
    EXPECT_EQ(file["content_type"].toString(), "audio/wav");
    // The server reports attachment data as base64; decoding it must give back the 50000 bytes
    // exactly.
    EXPECT_EQ(QByteArray::fromBase64(file["data"].toString().toLatin1()), wave);
}

// Sender name, subject, body and file name all hold umlauts, a euro sign or an en dash, and each
// must read back exactly as given.
TEST_F(MailSendTest, TextsBeyondAsciiArriveIntact) {
    args.fromName = QStringLiteral("Zölt Anrufbeantworter €");
    args.subject = QStringLiteral("Anruf von Jürgen Groß – 030 1234");
    args.body = QStringLiteral("Grüße aus Köln\r\nBetrag: 5 €\r\n");
    const QByteArray wave = binaryBytes(1000);
    args.attachmentPath = attachment(QStringLiteral("Jürgen Groß 12-13-2026.wav"), wave);
    send(mail, args);
    ASSERT_TRUE(delivered(events));

    const QJsonObject m = server.messages().value(0);
    EXPECT_EQ(m["headers"].toObject()["Subject"].toString(), args.subject);
    EXPECT_EQ(m["from"].toArray().first().toObject()["name"].toString(), args.fromName);
    EXPECT_EQ(m["body"].toString(), args.body);
    const QJsonObject file = m["attachments"].toArray().first().toObject();
    EXPECT_EQ(file["filename"].toString(), "Jürgen Groß 12-13-2026.wav");
    EXPECT_EQ(QByteArray::fromBase64(file["data"].toString().toLatin1()), wave);

    // What went over the wire is plain 7-bit text in lines SMTP allows.
    const QByteArray raw = server.raw(0);
    // Every byte on the wire must be below 0x80, so all the non-ASCII text has to be encoded.
    for (const char c : raw) {
        EXPECT_LT(uchar(c), 0x80);
    }
    // Splitting on '\n' leaves each line's trailing '\r', so the 998 limit here allows at most 997
    // characters before the CRLF.
    for (const QByteArray& line : raw.split('\n')) {
        EXPECT_LE(line.size(), 998);
    }
}

// One name is 40 'ö', a quoted part and 40 '€' with ".wav"; the other is plain ASCII of more than
// sixty characters.
TEST_F(MailSendTest, LongAttachmentNamesArriveWhole) {
    const QString names[] = {
        QString(40, QChar(0x00F6)) + QStringLiteral(" \"quoted\" name ") + QString(40, QChar(0x20AC)) +
            ".wav",
        QStringLiteral("plain-but-longer-than-sixty-characters-of-a-caller-name-and-number.wav"),
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // Each name gets its own Mail and MailEvents so that its Done is judged alone; args is
        // copied, so the fixture's stays unchanged.
        mail::Mail m;
        MailEvents ev(m);
        MailArgs a = args;
        a.attachmentPath = attachment(name, "RIFF");
        send(m, a);
        ASSERT_TRUE(delivered(ev));
    }
    const auto messages = server.messages();
    ASSERT_EQ(messages.size(), 2);
    // Both mails went to the one fixture server in turn, so message i holds names[i].
    for (int i = 0; i < 2; ++i) {
        const QJsonObject file = messages[i]["attachments"].toArray().first().toObject();
        EXPECT_EQ(file["filename"].toString(), names[i]);
        EXPECT_EQ(QByteArray::fromBase64(file["data"].toString().toLatin1()), "RIFF");
    }
}

// The subject "word0" to "word59" is 10×5 + 50×6 characters plus 59 spaces, 409 in all, which is
// far too long for one header line, yet it must unfold to the same text.
TEST_F(MailSendTest, LongSubjectAndBareLineEndsSurviveFolding) {
    QStringList words;
    for (int i = 0; i < 60; ++i) {
        words.append(QStringLiteral("word%1").arg(i));
    }
    args.subject = words.join(' ');
    // A bare LF and a bare CR must each arrive as CRLF, and an existing CRLF must stay single.
    args.body = QStringLiteral("first\nsecond\rthird\r\n");
    send(mail, args);
    ASSERT_TRUE(delivered(events));
    const QJsonObject m = server.messages().value(0);
    EXPECT_EQ(m["headers"].toObject()["Subject"].toString(), args.subject);
    EXPECT_EQ(m["body"].toString(), "first\r\nsecond\r\nthird\r\n");
}

// Without an attachment the message must not be multipart and the body arrives unchanged.
TEST_F(MailSendTest, MailWithoutAttachmentIsPlainText) {
    send(mail, args);
    ASSERT_TRUE(delivered(events));
    const QJsonObject m = server.messages().value(0);
    EXPECT_FALSE(m["multipart"].toBool());
    EXPECT_TRUE(m["attachments"].toArray().isEmpty());
    EXPECT_EQ(m["body"].toString(), args.body);
}

TEST_F(MailSendTest, SeveralRecipientsEachGetTheMail) {
    // Semicolon and comma both separate addresses; the empty piece after the trailing comma adds
    // no recipient, so exactly two RCPT TO and two To entries are expected.
    args.recipient = QStringLiteral("owner@example.org; deputy@example.org,");
    send(mail, args);
    ASSERT_TRUE(delivered(events));
    const QJsonObject m = server.messages().value(0);
    EXPECT_EQ(toList(m["rcpt_tos"]), (QStringList{"owner@example.org", "deputy@example.org"}));
    EXPECT_EQ(m["to"].toArray().size(), 2);
}

TEST_F(MailSendTest, EmptySenderGoesOutAsTheNullSender) {
    // With no sender address the envelope uses the null sender, and the From header holds only a
    // group named by the default sender name, without defects.
    args.fromAddress.clear();
    send(mail, args);
    ASSERT_TRUE(delivered(events));
    const QJsonObject m = server.messages().value(0);
    EXPECT_EQ(m["mail_from"].toString(), "<>");
    // The pattern needs a space after "<>", so the command must carry parameters after the null
    // path, and it must appear exactly once.
    EXPECT_TRUE(server.commands().filter(QRegularExpression("^MAIL FROM:<> ")).size() == 1)
        << server.commands().join('\n').toStdString();
    EXPECT_TRUE(m["from"].toArray().isEmpty());
    EXPECT_EQ(toList(m["from_groups"]), QStringList{"Zolt 2.0 - Varnet Edition"});
    EXPECT_TRUE(m["defects"].toArray().isEmpty());
}

TEST_F(MailSendTest, ProgressRisesToTheTotalBeforeDone) {
    // 300000 bytes become 400000 in base64, which is the lower bound the total must exceed.
    const QByteArray wave = binaryBytes(300000);
    args.attachmentPath = attachment(QStringLiteral("big.wav"), wave);
    send(mail, args);
    ASSERT_TRUE(delivered(events));

    const auto all = events.all();
    // The Done is the last event of all, so no progress follows it.
    ASSERT_TRUE(all.last().done);
    const auto progress = events.progress();
    ASSERT_GE(progress.size(), 2);
    const qint64 total = progress.first().total;
    EXPECT_GT(total, wave.size() * 4 / 3); // the attachment in base64, plus the rest
    // Starting at -1 lets a first report of 0 sent bytes pass the non-decreasing check.
    qint64 last = -1;
    for (const auto& p : progress) {
        EXPECT_EQ(p.total, total);
        EXPECT_GE(p.sent, last);
        EXPECT_LE(p.sent, total);
        last = p.sent;
    }
    EXPECT_EQ(progress.last().sent, total);
    // The reported total equals the byte count the server received, so progress counts the whole
    // message and not just the attachment.
    EXPECT_EQ(server.raw(0).size(), total); // the whole message, as the server took it
}

TEST_F(MailSendTest, MailsGoOneAfterAnotherWithOneDoneEach) {
    MailArgs first = args;
    first.subject = QStringLiteral("first");
    MailArgs broken = args;
    broken.recipient = QStringLiteral("not an address");
    MailArgs third = args;
    third.subject = QStringLiteral("third");

    // Three sends are queued at once: the second has an unusable recipient and must fail on its
    // own without stopping the third.
    send(mail, first);
    send(mail, broken);
    send(mail, third);
    // Right after the sends all three are pending, and no Done has come yet because Dones arrive
    // only later through event processing.
    EXPECT_EQ(mail.pending(), 3);
    EXPECT_TRUE(events.dones().isEmpty()); // never from inside Send

    ASSERT_TRUE(events.waitDone(3));
    const auto dones = events.dones();
    ASSERT_EQ(dones.size(), 3);
    EXPECT_TRUE(dones[0].success);
    EXPECT_FALSE(dones[1].success);
    // The failure names the address it could not use.
    EXPECT_TRUE(dones[1].error.contains("not an address"));
    EXPECT_TRUE(dones[2].success);
    EXPECT_EQ(mail.pending(), 0);

    const auto messages = server.messages();
    // Only the two good mails reached the server, in the order they were sent.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0]["headers"].toObject()["Subject"].toString(), "first");
    EXPECT_EQ(messages[1]["headers"].toObject()["Subject"].toString(), "third");
}

// --- AUTH and STARTTLS ---

class MailAuthTest : public ::testing::Test {
protected:
    // A server that takes the login alice with the password Right-S3cret.
    static SmtpServer::Options authOptions() {
        SmtpServer::Options options;
        options.authUser = QStringLiteral("alice");
        options.authPassword = QStringLiteral("Right-S3cret");
        return options;
    }
    // A mail that logs in at server as alice.
    static MailArgs loginAt(const QString& server, const QString& password = QStringLiteral("Right-S3cret")) {
        MailArgs args;
        args.server = server;
        args.userName = QStringLiteral("alice");
        args.password = password;
        return args;
    }

    mail::Mail mail;
    MailEvents events{mail};
};

// A password without a user name must not start a login: neither AUTH nor the server's CREDENTIALS
// log line appears, and the mail goes unauthenticated.
TEST_F(MailAuthTest, NoUserNameMeansNoAuthEvenWhenOffered) {
    SmtpServer server(authOptions());
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    MailArgs args;
    args.server = server.address();
    args.password = QStringLiteral("Right-S3cret"); // a password alone does not log in
    send(mail, args);
    ASSERT_TRUE(delivered(events));
    EXPECT_FALSE(hasCommand(server.commands(), "AUTH"));
    EXPECT_FALSE(hasCommand(server.commands(), "CREDENTIALS"));
    ASSERT_EQ(server.messages().size(), 1);
    EXPECT_FALSE(server.messages().first()["authenticated"].toBool());
}

TEST_F(MailAuthTest, UserNameLogsInWithTheGivenCredentials) {
    SmtpServer server(authOptions());
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    MailArgs args = loginAt(server.address());
    send(mail, args);
    ASSERT_TRUE(delivered(events));
    EXPECT_TRUE(hasCommand(server.commands(), "AUTH"));
    // The server logs the credentials it decoded as "CREDENTIALS user password", which shows
    // exactly what was sent.
    EXPECT_TRUE(server.commands().contains("CREDENTIALS alice Right-S3cret"));
    ASSERT_EQ(server.messages().size(), 1);
    EXPECT_TRUE(server.messages().first()["authenticated"].toBool());
}

TEST_F(MailAuthTest, RefusedLoginFailsWithoutShowingThePassword) {
    struct Case {
        const char* name;
        bool echo;
    };
    // The second case has the server repeat the wrong password in its reply, so the Done's error
    // must not pass on the server's text as it came.
    for (const Case& c : {Case{"plain refusal", false}, Case{"server repeats the password", true}}) {
        SCOPED_TRACE(c.name);
        SmtpServer::Options options = authOptions();
        options.echoPassword = c.echo;
        SmtpServer server(options);
        ASSERT_TRUE(server.started()) << server.output().toStdString();
        mail::Mail m;
        MailEvents ev(m);
        MailArgs args = loginAt(server.address(), QStringLiteral("Wrong-Pa55word"));
        send(m, args);
        ASSERT_TRUE(ev.waitDone());
        const auto done = ev.dones().first();
        EXPECT_FALSE(done.success);
        EXPECT_FALSE(done.error.isEmpty());
        EXPECT_FALSE(done.error.contains("Wrong-Pa55word")) << done.error.toStdString();
        // The wrong password did reach the server, so the failure is the server's refusal, and no
        // message was taken.
        EXPECT_TRUE(server.commands().contains("CREDENTIALS alice Wrong-Pa55word"));
        EXPECT_TRUE(server.messages().isEmpty());
    }
}

// With a login, a server that is neither "localhost" nor a loopback address and offers no STARTTLS
// gets no credentials at all; the same mail without a login is then taken.
TEST_F(MailAuthTest, ALoginAtAServerElsewhereIsNeverSentUnencrypted) {
    // The machine's own name stands for a server elsewhere: it is neither
    // "localhost" nor a loopback address, yet it can be reached here.
    const QString name = QHostInfo::localHostName();
    QString address;
    // The first IPv4 address of the machine's own name is used as the server's listening address.
    for (const QHostAddress& a : QHostInfo::fromName(name).addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            address = a.toString();
            break;
        }
    }
    // Without a resolvable name or IPv4 address the test is skipped rather than failed.
    if (name.isEmpty() || address.isEmpty())
        GTEST_SKIP() << "this machine's name does not resolve to an IPv4 address";
    SmtpServer::Options options = authOptions();
    options.listenAddress = address;
    SmtpServer server(options);
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    // The server is given as "name:port", so the mail resolves the host name itself.
    MailArgs args = loginAt(name + QLatin1Char(':') + QString::number(server.port()));
    send(mail, args);
    ASSERT_TRUE(events.waitDone());
    const auto refused = events.dones().first();
    EXPECT_FALSE(refused.success);
    EXPECT_TRUE(refused.error.contains(QStringLiteral("no encrypted connection (STARTTLS)")))
        << refused.error.toStdString();
    EXPECT_FALSE(hasCommand(server.commands(), "AUTH")) << server.commands().join('\n').toStdString();
    EXPECT_FALSE(hasCommand(server.commands(), "CREDENTIALS"));
    EXPECT_TRUE(server.messages().isEmpty());

    // Without a login the same server takes the mail: only the password needs the encryption.
    args.userName.clear();
    args.password.clear();
    send(mail, args);
    // waitDone(2) counts all Dones so far, so this waits for the second mail's Done.
    ASSERT_TRUE(events.waitDone(2));
    EXPECT_TRUE(events.dones().at(1).success) << events.dones().at(1).error.toStdString();
    EXPECT_EQ(server.messages().size(), 1);
}

// Inherits mail, events, authOptions and loginAt, and adds a certificate pair made for each test.
class MailTlsTest : public MailAuthTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(certDir.isValid());
        // makeCertificate writes the certificate and key into certDir and returns their paths; if
        // it fails the test is skipped.
        if (!makeCertificate(certDir.path(), &cert, &key)) {
            GTEST_SKIP() << "openssl is needed to make a test certificate";
        }
    }

    // The login server of authOptions, with TLS from the generated certificate.
    SmtpServer::Options tlsOptions() const {
        SmtpServer::Options options = authOptions();
        options.tlsCert = cert;
        options.tlsKey = key;
        return options;
    }

    QTemporaryDir certDir;
    QString cert;
    QString key;
};

TEST_F(MailTlsTest, StartTlsIsUsedWhenOfferedAndLoginFollowsIt) {
    SmtpServer server(tlsOptions());
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    // The CA file is the self-made certificate, so the mail can verify this server.
    mail.setCaFile(cert);
    MailArgs args = loginAt(server.address());
    send(mail, args);
    ASSERT_TRUE(delivered(events));

    const QStringList commands = server.commands();
    const qsizetype tls = commands.indexOf("STARTTLS");
    ASSERT_GE(tls, 0) << commands.join('\n').toStdString();
    // Keeps the index of the last AUTH command; if none is found it stays -1 and the ordering
    // check fails.
    qsizetype auth = -1;
    for (qsizetype i = 0; i < commands.size(); ++i) {
        if (commands[i].startsWith("AUTH")) {
            auth = i;
        }
    }
    EXPECT_GT(auth, tls);
    ASSERT_EQ(server.messages().size(), 1);
    EXPECT_TRUE(server.messages().first()["tls"].toBool());
    EXPECT_TRUE(server.messages().first()["authenticated"].toBool());
}

// Without setCaFile the certificate is unknown, so the mail must stop right after STARTTLS, before
// any AUTH or MAIL command.
TEST_F(MailTlsTest, UntrustedCertificateStopsTheMailBeforeTheLogin) {
    SmtpServer server(tlsOptions());
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    // The system's store does not know the test certificate.
    MailArgs args = loginAt(server.address());
    send(mail, args);
    ASSERT_TRUE(events.waitDone());
    const auto done = events.dones().first();
    EXPECT_FALSE(done.success);
    EXPECT_FALSE(done.error.contains("Right-S3cret"));
    EXPECT_TRUE(server.commands().contains("STARTTLS"));
    EXPECT_FALSE(hasCommand(server.commands(), "AUTH"));
    EXPECT_FALSE(hasCommand(server.commands(), "MAIL"));
    EXPECT_TRUE(server.messages().isEmpty());
}

// Over STARTTLS as in the clear, a refused login keeps the mail for the
// next try instead of giving it up, and a corrected password sends it.
TEST_F(MailTlsTest, ARefusedLoginOverStartTlsKeepsTheMail) {
    SmtpServer server(tlsOptions());
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    QTemporaryDir outbox;
    // A separate Mail that keeps its mails in the outbox directory and retries them, with waits
    // starting at 200 ms.
    mail::Mail keeping;
    keeping.setCaFile(cert);
    std::mutex lock;
    QString password = QStringLiteral("Wrong-Pa55word");
    QString error;
    // The callback gives the account for each try; the lock orders its read of password against
    // the test's change below.
    ASSERT_TRUE(keeping.keepIn(
        outbox.path(), mail::RetryPolicy::startingWith(std::chrono::milliseconds(200)), &error, nullptr,
        [&] {
            std::lock_guard guard(lock);
            return mail::Mail::Account{server.address(), QStringLiteral("alice"), password};
        }))
        << error.toStdString();
    MailEvents kept(keeping);
    QStringList deferred;
    // Each deferral's reason is collected; a deferral means the mail was kept rather than given
    // up.
    QObject::connect(&keeping, &mail::Mail::Deferred, &keeping, [&](const QString& why) { deferred << why; });
    send(keeping, loginAt(server.address(), QStringLiteral("Wrong-Pa55word")));
    // Two deferrals show the wrong password was refused at least twice, with no Done, so the mail
    // is still kept.
    ASSERT_TRUE(waitUntil([&] { return deferred.size() >= 2; }, std::chrono::seconds(20)));
    EXPECT_TRUE(kept.dones().isEmpty());
    EXPECT_FALSE(deferred.first().contains(QStringLiteral("Wrong-Pa55word")))
        << deferred.first().toStdString();
    EXPECT_TRUE(server.commands().contains("STARTTLS"));

    {
        // From the next try on, the callback gives the right password, and the kept mail must then
        // go out over TLS with one successful Done.
        std::lock_guard guard(lock);
        password = QStringLiteral("Right-S3cret");
    }
    ASSERT_TRUE(kept.waitDone(1, std::chrono::seconds(30)));
    EXPECT_TRUE(kept.dones().first().success) << kept.dones().first().error.toStdString();
    ASSERT_EQ(server.messages().size(), 1);
    EXPECT_TRUE(server.messages().first()["tls"].toBool());
}

} // namespace
} // namespace zolt::test
