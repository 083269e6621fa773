/*
 * Checks the mail helpers that need no network, each through a table of cases. It covers reading
 * and refusing server values, telling loopback servers apart, flattening header text, reading
 * recipient lists, and the bytes that buildMessage and contentTypeFor produce. Each loop wraps a
 * row in SCOPED_TRACE or streams its name, so a failing assertion names the row it came from. The
 * tests share no state.
 */
#include "platform/mail/MailMessage.h"

#include <gtest/gtest.h>

#include <optional>

namespace zolt::mail {
namespace {

TEST(MailServerTest, ServerValuesAreRead) {
    struct Case {
        const char* name;
        QString text;
        QString host;
        int port;
        bool tls;
    };
    // The rows fix the defaults. With no port the port is 25, or 465 under the smtps scheme, and
    // port 465 alone turns implicit TLS on. Brackets are taken off an IPv6 host, and a bare IPv6
    // address takes no port from its colons. A non-ASCII name comes back in its ACE form. Blanks,
    // a trailing slash and the scheme's case make no difference.
    const Case cases[] = {
        {"host alone", "smtp.example.com", "smtp.example.com", 25, false},
        {"host and port", "smtp.example.com:587", "smtp.example.com", 587, false},
        {"blanks around", "  smtp.example.com:2525 ", "smtp.example.com", 2525, false},
        {"smtp scheme", "smtp://mail.example.org/", "mail.example.org", 25, false},
        {"smtps scheme", "SMTPS://mail.example.org", "mail.example.org", 465, true},
        {"port 465 means TLS", "mail.example.org:465", "mail.example.org", 465, true},
        {"address", "127.0.0.1:1025", "127.0.0.1", 1025, false},
        {"IPv6 with port", "[::1]:2525", "::1", 2525, false},
        {"IPv6 alone", "::1", "::1", 25, false},
        {"international name", "mail.bücher.example", "mail.xn--bcher-kva.example", 25, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto server = parseServer(c.text);
        // ASSERT rather than EXPECT, since the next lines dereference the optional.
        ASSERT_TRUE(server.has_value());
        EXPECT_EQ(server->host, c.host);
        EXPECT_EQ(server->port, c.port);
        EXPECT_EQ(server->implicitTls, c.tls);
    }
    // In both rows the url spells the port out and keeps the IPv6 brackets. Its scheme comes from
    // implicitTls, and the argument becomes the path after the slash.
    EXPECT_EQ(parseServer("[::1]:2525")->url("me.example"), "smtp://[::1]:2525/me.example");
    EXPECT_EQ(parseServer("mail.example.org:465")->url("me"), "smtps://mail.example.org:465/me");
}

TEST(MailServerTest, MalformedServerValuesAreRefused) {
    // Every row must be refused: ports out of range, signed, empty or not numeric; a user part;
    // path, query or fragment characters; line breaks; unbalanced or non-address brackets; an
    // empty scheme; an empty label.
    const char* cases[] = {
        "",         "   ",     "mail server",  "host:0",    "host:70000",
        "host:abc", "host:",   "host:+25",     "user@host", "host/evil",
        "host?x",   "host#x",  "host\r\nRCPT", "[::1",      "[nothost]:25",
        "[::1]x",   "smtp://", "a..b",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        QString error;
        EXPECT_FALSE(parseServer(QString::fromUtf8(text), &error).has_value());
        EXPECT_FALSE(error.isEmpty());
        // The error must be present and on one line, so it cannot break the line it is shown in.
        EXPECT_FALSE(error.contains('\r') || error.contains('\n'));
    }
}

TEST(MailServerTest, OnlyLocalhostAndLoopbackAddressesAreThisMachine) {
    const struct {
        const char* server;
        bool local;
    } cases[] = {
        {"localhost", true},      {"LocalHost:2525", true},    {"127.0.0.1", true},
        {"127.8.9.10:587", true}, {"[::1]:25", true},          {"mail.example.org", false},
        {"192.0.2.7", false},     {"[2001:db8::1]:25", false}, {"localhost.example.org", false},
    };
    for (const auto& c : cases) {
        const auto server = parseServer(QString::fromLatin1(c.server));
        ASSERT_TRUE(server) << c.server;
        EXPECT_EQ(server->isThisMachine(), c.local) << c.server;
    }
}

TEST(MailHeaderTextTest, LineBreaksAndControlsCannotReachAHeader) {
    struct Case {
        const char* name;
        QString in;
        QString out;
    };
    // A CR LF pair becomes one space, not two. A lone CR, a lone LF, a tab and the Unicode line
    // and next-line separators each become a space. Other C0 controls, DEL and C1 controls are
    // dropped without a space. The result is trimmed, and letters beyond ASCII stay.
    const Case cases[] = {
        {"plain", "Call from Ann", "Call from Ann"},
        {"CR LF", "a\r\nBcc: x@y", "a Bcc: x@y"},
        {"lone LF", "a\nb", "a b"},
        {"lone CR", "a\rb", "a b"},
        {"tab", "a\tb", "a b"},
        {"other controls dropped", QString("a") + QChar(1) + QChar(0x7F) + QChar(0x9B) + "b", "ab"},
        {"unicode line breaks", QString("a") + QChar(0x2028) + "b" + QChar(0x85) + "c", "a b c"},
        {"trimmed", "\r\n  text \r\n", "text"},
        {"beyond ASCII kept", "Jürgen €", "Jürgen €"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cleanHeaderText(c.in), c.out);
    }
}

TEST(MailAddressTest, RecipientTextsAreRead) {
    struct Case {
        const char* name;
        QString text;
        std::optional<QStringList> addresses;
    };
    // Entries are split on ';' or ',' with blanks around them, and a trailing line end is ignored.
    // A single bad entry, or no entry at all, turns the whole result into nullopt rather than
    // dropping just that entry. Only bare ASCII addresses with exactly one '@' pass.
    const Case cases[] = {
        {"one", "owner@example.org", QStringList{"owner@example.org"}},
        {"typed line end", "owner@example.org\r\n", QStringList{"owner@example.org"}},
        {"list", "a@example.org; b@example.org,c@example.org",
         QStringList{"a@example.org", "b@example.org", "c@example.org"}},
        {"empty", "", std::nullopt},
        {"only separators", " ; , ", std::nullopt},
        {"no at", "owner.example.org", std::nullopt},
        {"two ats", "a@b@example.org", std::nullopt},
        {"blank inside", "own er@example.org", std::nullopt},
        {"command smuggled", "a@example.org\r\nRCPT TO:<x@example.net>", std::nullopt},
        {"angle brackets", "<a@example.org>", std::nullopt},
        {"display name", "Owner <a@example.org>", std::nullopt},
        {"beyond ASCII", "jürgen@example.org", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseRecipients(c.text), c.addresses);
    }
}

TEST(MailMessageBuildTest, WireFormIsSevenBitWithShortLines) {
    // Every part is long and beyond ASCII: a 200-character name, a 400-character subject, a
    // 3000-character body, a 120-character file name and 5000 bytes of 0xFF. buildMessage has to
    // encode and fold all of them to pass.
    Message message;
    message.fromAddress = "machine@example.org";
    message.fromName = QString(200, QChar(0x00FC));
    message.to = {"owner@example.org"};
    message.subject = QString(400, QChar(0x20AC));
    message.body = QString(3000, QChar(0x00E9));
    message.attachment =
        Attachment{QString(120, QChar(0x00F6)) + ".wav", "audio/wav", QByteArray(5000, '\xff')};
    message.date = QDateTime::currentDateTime();
    message.messageId = newMessageId();
    const QByteArray wire = buildMessage(message, "=_b");
    for (const char c : wire) {
        ASSERT_LT(uchar(c), 0x80);
    }
    // Splitting on LF leaves an empty piece after the final line end, which the isEmpty check
    // allows. Every other piece must end in CR, so no bare LF reaches the wire, and it must fit in
    // 100 bytes including that CR.
    for (const QByteArray& line : wire.split('\n')) {
        EXPECT_LE(line.size(), 100) << line.left(60).toStdString();
        EXPECT_TRUE(line.isEmpty() || line.endsWith('\r'));
    }
}

// With no fromAddress the From header holds only the quoted name, as a group with no members.
// Setting fromHeader to false drops the header entirely, while To stays.
TEST(MailMessageBuildTest, TheFromHeaderCanBeLeftToTheTransport) {
    Message message;
    message.fromName = "Zolt";
    message.to = {"owner@example.org"};
    message.subject = "Call";
    message.date = QDateTime::currentDateTime();
    message.messageId = newMessageId();
    EXPECT_TRUE(buildMessage(message, "=_b").startsWith("Date: "));
    EXPECT_TRUE(buildMessage(message, "=_b").contains("\r\nFrom: \"Zolt\":;\r\n"));
    message.fromHeader = false;
    const QByteArray wire = buildMessage(message, "=_b");
    EXPECT_FALSE(wire.contains("From:"));
    EXPECT_TRUE(wire.contains("\r\nTo: owner@example.org\r\n"));
}

TEST(MailMessageBuildTest, AttachmentTypesFollowTheFileName) {
    // The extension is matched without regard to case. An unknown extension falls back to
    // application/octet-stream.
    EXPECT_EQ(contentTypeFor("Ann 12-13-2026.wav"), "audio/wav");
    EXPECT_EQ(contentTypeFor("ANN.WAV"), "audio/wav");
    EXPECT_EQ(contentTypeFor("notes.txt"), "text/plain");
    EXPECT_EQ(contentTypeFor("blob.zzzunknown"), "application/octet-stream");
}

} // namespace
} // namespace zolt::mail
