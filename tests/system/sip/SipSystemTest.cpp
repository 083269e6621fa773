#include "tests/system/sip/SipSystem.h"

#include "common/ChannelMessage.h"
#include "common/ChannelWords.h"
#include "platform/wave/WaveFileInfo.h"
#include "tests/platform/telephony/RegistrarStandIn.h"
#include "tests/platform/telephony/UdpCaller.h"
#include "tests/support/Programs.h"

#include <QTcpSocket>

#include <list>

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

// The web page of the calls, fetched as a browser would.
QByteArray callsPage(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(QStringLiteral("GET /calls HTTP/1.1\r\nHost: 127.0.0.1:%1\r\nConnection: close\r\n\r\n")
                     .arg(port)
                     .toLatin1());
    QByteArray page;
    waitUntil(
        [&] {
            page += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        10s);
    return page + socket.readAll();
}

TEST_F(SipCalls, ASoftphoneHearsTheGreetingAndLeavesAMessageShownOnTheWebPage) {
    quickAnswering();
    // A greeting one can tell apart from the caller's words.
    greeting = sine(8000, 600, 8000, 9000);
    writeSound(QStringLiteral("Greets/Short.wav"), greeting);
    setAnswering(QStringLiteral("txtNumOfRing"), QStringLiteral("2"));
    useSipLine();
    const quint16 webPort = freePort();
    setSetting(QStringLiteral("RemoteAccess\\TabInternetAccess"), QStringLiteral("chkAllowWWWRemoteAccess"),
               QStringLiteral("1"));
    setSetting(QStringLiteral("RemoteAccess\\TabInternetAccess"), QStringLiteral("txtWWWPort"),
               QString::number(webPort));
    setSetting(QStringLiteral("RemoteAccess\\TabInternetAccess"), QStringLiteral("chkWWWProtect"),
               QStringLiteral("0"));
    startCalls();
    EXPECT_TRUE(sysJournal().contains("Device Name: SIP Line 1")) << sysJournal().constData();

    Baresip caller({toneFile(30.0, 1100)});
    ASSERT_TRUE(caller.start()) << caller.output().toStdString();
    ASSERT_TRUE(caller.command(QStringLiteral("dial"), lineUri()));
    ASSERT_TRUE(caller.waitEvent(QStringLiteral("CALL_ESTABLISHED"), 30s)) << sysJournal().constData();
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"Tapi_Ring", "1", "2", "False"}), 5s))
        << texts(kChannelCallProgress).join(QLatin1Char('|')).toStdString();
    // Greeting, beep, then four seconds of message before the caller hangs up.
    ASSERT_TRUE(waitUntil(
        [&] { return !withKeyword(kChannelCallProgress, QStringLiteral("RecMessage")).isEmpty(); }, 20s))
        << texts(kChannelCallProgress).join(QLatin1Char('|')).toStdString();
    spin(4s);
    ASSERT_TRUE(caller.command(QStringLiteral("hangup")));
    ASSERT_TRUE(waitIdle()) << sysJournal().constData();

    // The caller heard the greeting.
    const QVector<qint16> heard = caller.heard();
    ASSERT_GE(heard.size(), 8000) << caller.output().toStdString();
    EXPECT_GT(tonePower(heard, 600), 100 * tonePower(heard, 1100));

    // The message holds the caller's words.
    const auto recs = records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].CallType.text(), QStringLiteral("2"));
    EXPECT_EQ(recs[0].LineIndex.text(), QStringLiteral("1"));
    EXPECT_EQ(recs[0].CallerNumber.text(), QStringLiteral("tester"));
    const QString message = messagePath(recs[0]);
    wave::WaveFileInfo info;
    ASSERT_EQ(wave::readWaveFileInfo(message, info), 0) << message.toStdString();
    EXPECT_GE(info.Length, 3u);
    const QVector<qint16> words = readWave(message).samples;
    EXPECT_GT(tonePower(words, 1100), 100 * tonePower(words, 600));
    EXPECT_EQ(texts(kChannelEndOfCall), QStringList{msg({"Tapi_Idle", "1", "2"})});

    // And the web page lists it with its message.
    const QByteArray page = callsPage(webPort);
    EXPECT_TRUE(page.contains("1 Calls")) << page.constData();
    EXPECT_TRUE(page.contains(">Message</a>")) << page.constData();
}

TEST_F(SipCalls, ACallerWhoGivesUpBeforeTheAnswerIsAMissedCall) {
    quickAnswering();
    setAnswering(QStringLiteral("txtNumOfRing"), QStringLiteral("6"));
    useSipLine();
    startCalls();
    Baresip caller({});
    ASSERT_TRUE(caller.start());
    ASSERT_TRUE(caller.command(QStringLiteral("dial"), lineUri()));
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"Tapi_Ring", "1", "2", "False"}), 20s))
        << sysJournal().constData();
    ASSERT_TRUE(caller.command(QStringLiteral("hangup")));
    ASSERT_TRUE(waitIdle()) << sysJournal().constData();
    const auto recs = records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].CallType.text(), QStringLiteral("0"));
    EXPECT_EQ(texts(kChannelEndOfCall), QStringList{msg({"Tapi_Idle", "1", "0"})});
    EXPECT_TRUE(withKeyword(kChannelCallProgress, QStringLiteral("PlayGreet")).isEmpty());
}

// Each refusal whose wait is longer than the last is journalled once with
// that wait; the desktop hears the latest with the line state.
TEST_F(SipCalls, ARefusedRegistrationIsJournalledWithEachNewWaitAndShownWithTheLineState) {
    RegistrarStandIn registrar("100", "the right one");
    ASSERT_TRUE(registrar.bind());
    useSipLineAt(registrar, QStringLiteral("a wrong one"));
    setSipSetting(QStringLiteral("RegisterRetry"), QStringLiteral("2000"));
    startCalls();

    const auto refused = [&](const char* wait) {
        return QStringLiteral("Registration at sip:127.0.0.1:%1 as sip:100@127.0.0.1: the registrar "
                              "refused the account or its password (401 Unauthorized); tried again "
                              "after %2, waiting longer after each refusal")
            .arg(registrar.port())
            .arg(QLatin1String(wait));
    };
    ASSERT_TRUE(waitForJournal("Registration(1)->" + refused("4 s").toUtf8() + "(1)", 20s))
        << sysJournal().constData();
    EXPECT_EQ(sysJournal().count("Registration(1)->" + refused("2 s").toUtf8() + "(1)"), 1)
        << sysJournal().constData();
    EXPECT_EQ(sysJournal().count("Registration(1)->"), 2) << sysJournal().constData();
    EXPECT_FALSE(sysJournal().contains("a wrong one"));
    // The desktop hears the wait now under way after the line state when it
    // changes, and whenever it greets.
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"LineNote", "1", refused("4 s")})))
        << texts(kChannelCallProgress).join(QLatin1Char('|')).toStdString();
    forget();
    command({QStringLiteral("HELLO")});
    ASSERT_TRUE(waitUntil([&] {
        return !withKeyword(kChannelCallProgress, QStringLiteral("LineNote")).isEmpty();
    })) << texts(kChannelCallProgress).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(texts(kChannelCallProgress),
              (QStringList{msg({"LineStatus", "1", "0", "False"}), msg({"LineNote", "1", refused("4 s")})}));

    // Registered once the registrar takes the password: the line state goes
    // out again, without the note.
    forget();
    registrar.setPassword("a wrong one");
    ASSERT_TRUE(waitForJournal(
        "Registration(1)->Registration at sip:127.0.0.1:" + QByteArray::number(registrar.port()) +
            " as sip:100@127.0.0.1: registered(0)",
        20s))
        << sysJournal().constData();
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"LineStatus", "1", "0", "False"})));
    EXPECT_TRUE(withKeyword(kChannelCallProgress, QStringLiteral("LineNote")).isEmpty())
        << texts(kChannelCallProgress).join(QLatin1Char('|')).toStdString() << sysJournal().constData();
    EXPECT_EQ(sysJournal().count("Registration(1)->"), 3) << sysJournal().constData();
}

// A registrar granting a second does not draw a REGISTER a second: the
// service journals the grant too short to keep once, as a trouble the
// desktop hears with the line state, and the line renews no sooner than 20 s.
TEST_F(SipCalls, ARegistrarGrantingASecondIsATroubleJournalledOnceAndNotFlooded) {
    RegistrarStandIn registrar("100", "the right one");
    ASSERT_TRUE(registrar.bind());
    registrar.grant(1);
    useSipLineAt(registrar, QStringLiteral("the right one"));
    startCalls();
    const QString tooShort =
        QStringLiteral("Registration at sip:127.0.0.1:%1 as sip:100@127.0.0.1: the registrar "
                       "granted the line 1 s only, too short to keep (5 s at least), so "
                       "calls may not reach it; renewed every 20 s")
            .arg(registrar.port());
    ASSERT_TRUE(waitForJournal("Registration(1)->" + tooShort.toUtf8() + "(1)", 20s))
        << sysJournal().constData();
    const size_t tried = registrar.registers().size();
    EXPECT_FALSE(waitUntil([&] { return registrar.registers().size() > tried; }, 3s));
    EXPECT_EQ(sysJournal().count("Registration(1)->"), 1) << sysJournal().constData();
    EXPECT_FALSE(sysJournal().contains("registered(0)")) << sysJournal().constData();
    // The desktop greeting the service hears it after the line state.
    forget();
    command({QStringLiteral("HELLO")});
    ASSERT_TRUE(waitUntil([&] {
        return !withKeyword(kChannelCallProgress, QStringLiteral("LineNote")).isEmpty();
    })) << texts(kChannelCallProgress).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(texts(kChannelCallProgress),
              (QStringList{msg({"LineStatus", "1", "0", "False"}), msg({"LineNote", "1", tooShort})}));
}

// A grant of 12 s is kept: registered once in the journal, no note for the
// desktop, and the registrar has each renewal before its binding lapses.
TEST_F(SipCalls, ARegistrarGrantingTwelveSecondsKeepsTheLineRegistered) {
    RegistrarStandIn registrar("100", "the right one");
    ASSERT_TRUE(registrar.bind());
    registrar.grant(12);
    useSipLineAt(registrar, QStringLiteral("the right one"));
    startCalls();
    const auto accepted = [&] {
        std::vector<qint64> at;
        for (const auto& r : registrar.registers()) {
            if (r.accepted)
                at.push_back(r.atMs);
        }
        return at;
    };
    ASSERT_TRUE(waitUntil([&] { return accepted().size() >= 3; }, 60s)) << registrar.registers().size();
    const std::vector<qint64> at = accepted();
    for (size_t i = 1; i < at.size(); ++i)
        EXPECT_LT(at[i] - at[i - 1], 12000) << i;
    EXPECT_TRUE(registrar.holdsBinding());
    EXPECT_EQ(sysJournal().count("Registration(1)->"), 1) << sysJournal().constData();
    EXPECT_EQ(sysJournal().count(" as sip:100@127.0.0.1: registered(0)"), 1) << sysJournal().constData();
    EXPECT_TRUE(withKeyword(kChannelCallProgress, QStringLiteral("LineNote")).isEmpty())
        << texts(kChannelCallProgress).join(QLatin1Char('|')).toStdString();
}

// A 200 granting the line's binding 0 s is no registration: journalled as a
// failure, shown with the line state, tried again after the wait.
TEST_F(SipCalls, ABindingGrantedNoTimeIsJournalledAndShownAsNotRegistered) {
    RegistrarStandIn registrar("100", "the right one");
    ASSERT_TRUE(registrar.bind());
    registrar.grant(QByteArray("0"));
    useSipLineAt(registrar, QStringLiteral("the right one"));
    setSipSetting(QStringLiteral("RegisterRetry"), QStringLiteral("1000"));
    startCalls();
    const auto noTime = [&](const char* wait) {
        return QStringLiteral("Registration at sip:127.0.0.1:%1 as sip:100@127.0.0.1: the registrar answered "
                              "200 OK but granted the line no time; tried again after %2")
            .arg(registrar.port())
            .arg(QLatin1String(wait));
    };
    ASSERT_TRUE(waitForJournal("Registration(1)->" + noTime("1 s").toUtf8() + "(1)", 20s))
        << sysJournal().constData();
    // Tried again after the wait, and the desktop hears why with the line state.
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"LineNote", "1", noTime("2 s")}), 20s))
        << texts(kChannelCallProgress).join(QLatin1Char('|')).toStdString();
    EXPECT_GE(registrar.withCredentials(), 2);
    EXPECT_FALSE(sysJournal().contains("registered(0)")) << sysJournal().constData();
}

// Static payload types need no rtpmap line: a caller offering PCMU by its
// number alone is answered, and its words are in the message sample for
// sample.
TEST_F(SipCalls, AnOfferOfPcmuByNumberAloneIsAnsweredAndLeavesItsMessage) {
    quickAnswering();
    useSipLine();
    startCalls();
    UdpCaller caller;
    ASSERT_TRUE(caller.bind());
    QByteArray offer = caller.offer();
    ASSERT_TRUE(offer.contains("a=rtpmap:0 PCMU/8000\r\n"));
    offer.replace("a=rtpmap:0 PCMU/8000\r\n", "");
    caller.send(caller.invite(sipPort, offer));
    ASSERT_FALSE(caller.waitResponse(200, 20s).isEmpty()) << sysJournal().constData();
    caller.ack();
    const QByteArray quiet = ulawTone(800, 600, 300);
    ASSERT_TRUE(waitUntil(
        [&] {
            caller.talk(quiet, 5, 20);
            return !withKeyword(kChannelCallProgress, QStringLiteral("RecMessage")).isEmpty();
        },
        20s))
        << sysJournal().constData();
    // Two seconds of words (a message of a second or less counts as none)
    // between quiet, in one even stream. The codes of zero are left out of
    // the words: decoders differ by a step there.
    const QByteArray words = ulaw(sweep(16000)).replace('\xff', '\xfe').replace('\x7f', '\x7e');
    const QByteArray stream = quiet.repeated(2) + words + quiet.repeated(5);
    caller.talk(stream, int(stream.size() / 160), 20);
    caller.bye();
    ASSERT_TRUE(waitIdle()) << sysJournal().constData();

    const auto recs = records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].CallType.text(), QStringLiteral("2"));
    const QVector<qint16> message = readWave(messagePath(recs[0])).samples;
    // Each packet of the words is in the message sample for sample, in
    // order; a packet that came later than the line waits for (a busy
    // machine holding up the test) may be missing.
    const QVector<qint16> said = fromUlaw(words);
    int found = 0;
    qsizetype from = 0;
    for (qsizetype at = 0; at < said.size(); at += 160) {
        const qsizetype where = findSamples(message.mid(from), said.mid(at, 160));
        if (where >= 0) {
            ++found;
            from += where + 160;
        }
    }
    EXPECT_GE(found, 90) << "of 100 packets; " << message.size() << " samples";
}

// Stopped after the registrar's challenge expired, the service still takes
// its binding back: the sign-off's new challenge is answered with the
// credentials, whether the registrar calls the old one stale or not, and
// whether the service is told to unload or terminated.
TEST_F(SipCalls, AStoppedServiceLeavesNoBindingAfterItsChallengeExpired) {
    struct Case {
        const char* name;
        bool stale;
        bool terminate;
    };
    const Case cases[] = {
        {"a stale challenge, told to unload", true, false},
        {"a new challenge, terminated", false, true},
    };
    useSipLine();
    setSipSetting(QStringLiteral("Account"), QStringLiteral("100"));
    setSipSetting(QStringLiteral("Password"), QStringLiteral("the right one"));
    std::list<RegistrarStandIn> registrars;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegistrarStandIn& registrar = registrars.emplace_back("100", "the right one");
        ASSERT_TRUE(registrar.bind());
        registrar.expireNonces(300, c.stale);
        setSipSetting(QStringLiteral("Registrar"), QStringLiteral("127.0.0.1:%1").arg(registrar.port()));
        startCalls();
        ASSERT_TRUE(waitForJournal(
            "Registration(1)->Registration at sip:127.0.0.1:" + QByteArray::number(registrar.port()) +
                " as sip:100@127.0.0.1: registered(0)",
            20s))
            << sysJournal().constData();
        ASSERT_TRUE(registrar.holdsBinding());
        ASSERT_TRUE(waitUntil([&] { return registrar.noncesExpired(); }));
        if (c.terminate) {
            svc->terminate();
        } else {
            uDi process;
            ASSERT_TRUE(process.Connect(kChannelProcessControl));
            process.Send(channel::process::kUnload);
        }
        // The registrar answers while the service stops.
        ASSERT_TRUE(waitUntil([&] { return svc->state() == QProcess::NotRunning; }, 20s));
        EXPECT_EQ(svc->exitStatus(), QProcess::NormalExit);
        ASSERT_TRUE(registrar.flush());
        const auto& got = registrar.registers();
        EXPECT_FALSE(registrar.holdsBinding()) << got.back().text.constData();
        // The sign-off went with the expired nonce, then with the new one.
        ASSERT_GE(got.size(), 2u);
        EXPECT_TRUE(got[got.size() - 2].unregisters && got[got.size() - 2].staleNonce)
            << got[got.size() - 2].text.constData();
        EXPECT_TRUE(got.back().unregisters && got.back().accepted) << got.back().text.constData();
    }
}

// The SIP line switched on and chosen in the settings is the line once the
// desktop applies them.
TEST_F(SipCalls, ASipLineSwitchedOnIsOpenedWhenTheDesktopAppliesTheSettings) {
    useSipLine();
    setSipSetting(QStringLiteral("Enabled"), QStringLiteral("0"));
    startCalls();
    command({QStringLiteral("HELLO")});
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"LineStatus", "0", "0", "False"})));

    setSipSetting(QStringLiteral("Enabled"), QStringLiteral("1"));
    setSetting(QStringLiteral("Properties\\TabDevices"), QStringLiteral("cmbModemDev"),
               QStringLiteral("SIP Line 1"));
    forget();
    command({kReopenLine});
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"LineStatus", "1", "0", "False"})))
        << texts(kChannelCallProgress).join(QLatin1Char('|')).toStdString() << sysJournal().constData();
    EXPECT_TRUE(sysJournal().contains("OpenLine:Tapi1.LineOpen(1)->Success(0)")) << sysJournal().constData();
    // A caller reaches it.
    UdpCaller caller;
    ASSERT_TRUE(caller.bind());
    caller.send(caller.invite(sipPort, caller.offer()));
    EXPECT_FALSE(caller.waitResponse(180).isEmpty()) << sysJournal().constData();
}

// A password corrected in the settings is the one the registrar gets next:
// at the line's next try, when the line is switched off and on, and when the
// desktop applies its settings.
class CorrectedPassword : public SipCalls {
protected:
    // The line refused with a wrong password; the right one then stored.
    void refusedThenCorrected(const char* retryMs) {
        ASSERT_TRUE(registrar.bind());
        useSipLineAt(registrar, QStringLiteral("a wrong one"));
        setSipSetting(QStringLiteral("RegisterRetry"), QString::fromLatin1(retryMs));
        startCalls();
        ASSERT_TRUE(waitForJournal("(401 Unauthorized); tried again", 20s)) << sysJournal().constData();
        setSipSetting(QStringLiteral("Password"), QStringLiteral("the right one"));
        forget();
    }
    bool registered() {
        return waitForJournal(
            "Registration(1)->Registration at sip:127.0.0.1:" + QByteArray::number(registrar.port()) +
                " as sip:100@127.0.0.1: registered(0)",
            20s);
    }

    RegistrarStandIn registrar{"100", "the right one"};
};

TEST_F(CorrectedPassword, CountsFromTheNextTry) {
    refusedThenCorrected("300");
    ASSERT_TRUE(registered()) << sysJournal().constData();
    EXPECT_TRUE(registrar.registers().back().accepted);
}

TEST_F(CorrectedPassword, CountsWhenTheLineIsSwitchedOffAndOn) {
    // The next try would be ten minutes away.
    refusedThenCorrected("600000");
    command({QStringLiteral("OFF")});
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"LineStatus", "1", "1", "False"})));
    command({QStringLiteral("ON")});
    ASSERT_TRUE(registered()) << sysJournal().constData();
    EXPECT_TRUE(registrar.registers().back().accepted);
    EXPECT_TRUE(waitFor(kChannelCallProgress, msg({"LineStatus", "1", "0", "False"})));
}

TEST_F(CorrectedPassword, CountsWhenTheDesktopAppliesTheSettings) {
    refusedThenCorrected("600000");
    command({kReopenLine});
    ASSERT_TRUE(registered()) << sysJournal().constData();
    EXPECT_TRUE(registrar.registers().back().accepted);
    // The line was opened again, not left closed. Its status may come after
    // the registration's journal line.
    ASSERT_TRUE(waitUntil(
        [&] { return !withKeyword(kChannelCallProgress, QStringLiteral("LineStatus")).isEmpty(); }, 10s));
    EXPECT_EQ(withKeyword(kChannelCallProgress, QStringLiteral("LineStatus")).value(0),
              msg({"LineStatus", "1", "0", "False"}));
}

} // namespace
} // namespace zolt::test
