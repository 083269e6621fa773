// The SIP line of a real zoltsvc against a caller that does what no
// telephone would: floods, strangers' audio, malformed requests, answers it
// never acknowledges.

#include "tests/system/sip/SipSystem.h"

#include "common/ChannelMessage.h"
#include "tests/platform/telephony/UdpCaller.h"
#include "tests/support/Programs.h"

#include <QDir>
#include <QElapsedTimer>

#include <set>

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

// The service answers the SIP line at the first ring; a test adds its own
// settings before startCalls().
class SipHostileCalls : public SipCalls {
protected:
    void SetUp() override {
        SipCalls::SetUp();
        ASSERT_TRUE(caller.bind());
        quickAnswering();
        useSipLine();
    }

    // The caller's INVITE answered and acknowledged; true once the line
    // records its message. Audio goes out while it waits, from `from` when
    // given (the line hangs up on a silent caller otherwise).
    bool callUntilRecording(QUdpSocket* from = nullptr) {
        caller.send(caller.invite(sipPort, caller.offer()));
        if (caller.waitResponse(200, 20s).isEmpty())
            return false;
        answered.start();
        caller.ack();
        return waitUntil(
            [&] {
                caller.talk(quietTone, 5, 20, from);
                return !withKeyword(kChannelCallProgress, QStringLiteral("RecMessage")).isEmpty();
            },
            20s);
    }
    QVector<qint16> message() const {
        const auto recs = records();
        return recs.size() == 1 ? readWave(messagePath(recs[0])).samples : QVector<qint16>();
    }
    QStringList messageFiles() const {
        return QDir(home.file(kDayFolder)).entryList({QStringLiteral("*.wav")}, QDir::Files);
    }

    UdpCaller caller;
    // Since the line answered.
    QElapsedTimer answered;
    const QByteArray quietTone = ulawTone(800, 600, 300);
};

TEST_F(SipHostileCalls, TenSecondsOfAudioSentInOneAddAboutOneSecondToTheMessage) {
    startCalls();
    ASSERT_TRUE(callUntilRecording()) << sysJournal().constData();
    QElapsedTimer burst;
    burst.start();
    // 500 packets of 20 ms, one every 2 ms, then two seconds at the pace of
    // a telephone: a message of a second or less is not kept.
    caller.talk(ulawTone(8000, 1100), 500, 2);
    caller.talk(quietTone, 100, 20);
    const double burstSeconds = burst.elapsed() / 1000.0;
    caller.bye();
    ASSERT_TRUE(waitIdle()) << sysJournal().constData();
    const double callSeconds = answered.elapsed() / 1000.0;

    const QVector<qint16> words = message();
    const double seconds = words.size() / 8000.0;
    EXPECT_GT(tonePower(words, 1100), 100 * tonePower(words, 1500)) << "the burst was heard";
    EXPECT_GE(seconds, 0.5);
    EXPECT_LE(seconds, burstSeconds + 1.5) << "about the time the burst took, not the ten seconds it claimed";
    EXPECT_LT(seconds, callSeconds) << "never longer than the call";
}

TEST_F(SipHostileCalls, AudioFromAnotherAddressIsNotRecordedAndKeepsNoCallOpen) {
    setSipSetting(QStringLiteral("RtpTimeout"), QStringLiteral("2000"));
    startCalls();
    // The caller's audio comes from another port of its host than its offer
    // names, as through a NAT: taken.
    QUdpSocket natted;
    ASSERT_TRUE(bindUnusedPort(natted));
    ASSERT_TRUE(callUntilRecording(&natted)) << sysJournal().constData();
    caller.talk(ulawTone(8000, 600), 50, 20, &natted);

    // The caller falls silent; a stranger talks into the call for longer
    // than the line waits for a silent far end.
    QUdpSocket stranger;
    ASSERT_TRUE(bindUnusedPort(stranger, QHostAddress(QStringLiteral("127.0.0.3"))));
    QElapsedTimer quiet;
    quiet.start();
    const QByteArray strangersTone = ulawTone(8000, 1100);
    waitUntil(
        [&] {
            caller.talk(strangersTone, 10, 20, &stranger);
            return caller.requests("BYE") > 0;
        },
        12s);
    EXPECT_EQ(caller.requests("BYE"), 1) << sysJournal().constData();
    EXPECT_LT(quiet.elapsed(), 7000) << "the stranger kept the call open";
    ASSERT_TRUE(waitIdle()) << sysJournal().constData();

    const QVector<qint16> words = message();
    ASSERT_GT(words.size(), 8000);
    EXPECT_GT(tonePower(words, 600), 100 * tonePower(words, 1100)) << "the stranger was recorded";
}

TEST_F(SipHostileCalls, TheCallersOwnAddressAndPortTakeTheAudioBackFromAnotherPort) {
    startCalls();
    // Another port of the caller's host talks first, before the caller's own.
    QUdpSocket otherPort;
    ASSERT_TRUE(bindUnusedPort(otherPort));
    ASSERT_TRUE(callUntilRecording(&otherPort)) << sysJournal().constData();
    caller.talk(quietTone, 20, 20, &otherPort);
    // Then the caller talks from the address and port its offer names; the
    // other port no longer gets in.
    const QByteArray callersTone = ulawTone(8000, 600);
    caller.talk(callersTone, 50, 20);
    caller.talk(ulawTone(8000, 1100), 25, 20, &otherPort);
    caller.talk(callersTone, 50, 20);
    caller.bye();
    ASSERT_TRUE(waitIdle()) << sysJournal().constData();

    const QVector<qint16> words = message();
    ASSERT_GT(words.size(), 8000) << sysJournal().constData();
    EXPECT_GT(tonePower(words, 600), 100 * tonePower(words, 1100)) << "the caller's audio was lost";
    EXPECT_GT(tonePower(words, 600), 100 * tonePower(words, 1500));
}

struct Malformed {
    const char* name;
    // Replaced in the caller's offer (PORT: its audio port), or in the
    // INVITE around it.
    QByteArray inOffer;
    QByteArray offerBy;
    QByteArray inInvite;
    QByteArray inviteBy;
    // 0: dropped unanswered, as there is nowhere to answer.
    int answer = 400;
};

TEST_F(SipHostileCalls, MalformedInvitesAreRefusedWith400AndLeaveNothing) {
    quickAnswering();
    setAnswering(QStringLiteral("txtNumOfRing"), QStringLiteral("6"));
    useSipLine();
    startCalls();
    const QByteArray address = "c=IN IP4 127.0.0.1";
    const Malformed cases[] = {
        {"no To", {}, {}, "To: <sip:zolt@", "X-Was-To: <sip:zolt@"},
        {"no CSeq", {}, {}, "CSeq: 1 INVITE", "X-Was-CSeq: 1 INVITE"},
        {"no Via", {}, {}, "Via: ", "X-Was-Via: ", 0},
        {"no Max-Forwards", {}, {}, "Max-Forwards: 70", "X-Was-Max-Forwards: 70"},
        {"CSeq of another method", {}, {}, "CSeq: 1 INVITE", "CSeq: 1 BYE"},
        {"negative CSeq", {}, {}, "CSeq: 1 INVITE", "CSeq: -1 INVITE"},
        {"Content-Length -1", {}, {}, "Content-Length: ", "Content-Length: -1\r\nX-Was: "},
        {"Content-Length 999999", {}, {}, "Content-Length: ", "Content-Length: 999999\r\nX-Was: "},
        {"Content-Length 2^32", {}, {}, "Content-Length: ", "Content-Length: 4294967296\r\nX-Was: "},
        {"Content-Length abc", {}, {}, "Content-Length: ", "Content-Length: abc\r\nX-Was: "},
        {"Content-Length beyond the body", {}, {}, "Content-Length: ", "Content-Length: LONGER\r\nX-Was: "},
        {"media port 99999", "m=audio PORT", "m=audio 99999", {}, {}},
        {"broadcast address", address, "c=IN IP4 255.255.255.255", {}, {}},
        {"multicast address", address, "c=IN IP4 224.0.0.1", {}, {}},
    };
    QByteArrayList dropped;
    for (const Malformed& c : cases) {
        QByteArray offer = caller.offer();
        if (!c.inOffer.isEmpty())
            offer.replace(QByteArray(c.inOffer).replace("PORT", QByteArray::number(caller.rtpPort())),
                          c.offerBy);
        QByteArray invite = caller.invite(sipPort, offer);
        if (!c.inInvite.isEmpty())
            invite.replace(c.inInvite,
                           QByteArray(c.inviteBy).replace("LONGER", QByteArray::number(offer.size() + 40)));
        caller.send(invite);
        if (c.answer == 0) {
            dropped << caller.callId();
            continue;
        }
        EXPECT_FALSE(caller.waitResponse(c.answer, 5s).isEmpty()) << c.name;
        const std::vector<int> statuses = caller.statuses();
        EXPECT_EQ(std::set<int>(statuses.begin(), statuses.end()), std::set<int>{c.answer}) << c.name;
    }
    // A well-formed INVITE rings: the ones before it would have by now, and
    // those dropped have had their chance to be answered.
    caller.send(caller.invite(sipPort, caller.offer()));
    EXPECT_FALSE(caller.waitResponse(180).isEmpty());
    for (const QByteArray& callId : dropped)
        EXPECT_TRUE(caller.statusesOf(callId).empty()) << callId.constData();
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"Tapi_Ring", "1", "2", "False"})));
    EXPECT_EQ(sysJournal().count("Tapi_InComeCall"), 1) << sysJournal().constData();
    EXPECT_TRUE(records().empty());
    EXPECT_TRUE(lastList().isEmpty());
}

TEST_F(SipHostileCalls, ACancelWhoseLengthIsBeyondItsBodyIsRefusedAndTheCallRingsOn) {
    setAnswering(QStringLiteral("txtNumOfRing"), QStringLiteral("9"));
    startCalls();
    caller.send(caller.invite(sipPort, caller.offer()));
    ASSERT_FALSE(caller.waitResponse(180).isEmpty()) << sysJournal().constData();
    caller.send(caller.cancel().replace("Content-Length: 0", "Content-Length: 40"));
    const QByteArray refused = caller.waitResponse(400);
    ASSERT_FALSE(refused.isEmpty()) << sysJournal().constData();
    EXPECT_EQ(sipHeader(refused, "CSeq"), "1 CANCEL");
    // The call rings on, and a CANCEL as it should be ends it.
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"Tapi_Ring", "1", "2", "False"})));
    std::vector<int> statuses = caller.statuses();
    EXPECT_EQ(std::set<int>(statuses.begin(), statuses.end()), (std::set<int>{180, 400}));
    caller.send(caller.cancel());
    EXPECT_FALSE(caller.waitResponse(487).isEmpty());
    ASSERT_TRUE(waitIdle()) << sysJournal().constData();
    const auto recs = records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].CallType.text(), QStringLiteral("0"));
}

TEST_F(SipHostileCalls, AnAnswerNeverAcknowledgedEndsWithAByeAndLeavesNoMessage) {
    QProcessEnvironment env;
    env.insert(QStringLiteral("ZOLT_SIP_ACK_TIMEOUT_MS"), QStringLiteral("2000"));
    startCalls(env);
    caller.send(caller.invite(sipPort, caller.offer()));
    ASSERT_FALSE(caller.waitResponse(200, 20s).isEmpty()) << sysJournal().constData();
    QElapsedTimer sinceAnswer;
    sinceAnswer.start();
    // A BYE and an ACK whose Content-Length is beyond their body count for
    // nothing: the BYE is refused, the ACK dropped.
    const auto longer = [](QByteArray request) {
        return request.replace("Content-Length: 0", "Content-Length: 40");
    };
    caller.send(longer(caller.inDialog("BYE")));
    EXPECT_FALSE(caller.waitResponse(400).isEmpty());
    caller.send(longer(caller.inDialog("ACK")));
    // It talks, but never acknowledges the answer.
    waitUntil(
        [&] {
            caller.talk(quietTone, 5, 20);
            return caller.requests("BYE") > 0;
        },
        15s);
    EXPECT_EQ(caller.requests("BYE"), 1) << sysJournal().constData();
    EXPECT_GE(sinceAnswer.elapsed(), 1500);
    ASSERT_TRUE(waitIdle()) << sysJournal().constData();
    EXPECT_TRUE(messageFiles().isEmpty()) << messageFiles().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(withKeyword(kChannelCallProgress, QStringLiteral("RecMessage")).isEmpty());
    for (const CallRecord& r : records())
        EXPECT_NE(r.CallType.text(), QStringLiteral("2"));
}

TEST_F(SipHostileCalls, AnOldStyleHoldIsTakenAndTheCallGoesOnAfterIt) {
    startCalls();
    ASSERT_TRUE(callUntilRecording()) << sysJournal().constData();
    EXPECT_GT(caller.rtpReceived(), 0);

    caller.reinvite(caller.offer("0.0.0.0"));
    ASSERT_FALSE(caller.waitResponse(200).isEmpty()) << caller.statuses().size();
    caller.ack();
    // What the line sent before the hold has come once its audio pauses.
    int heard = caller.rtpReceived();
    QElapsedTimer quiet;
    quiet.start();
    ASSERT_TRUE(waitUntil(
        [&] {
            if (caller.rtpReceived() != heard) {
                heard = caller.rtpReceived();
                quiet.restart();
            }
            return quiet.elapsed() >= 200;
        },
        10s));
    const int beforeHold = caller.rtpReceived();
    caller.talk(quietTone, 50, 20);
    EXPECT_EQ(caller.rtpReceived(), beforeHold) << "audio went to a far end that holds the call";

    caller.reinvite(caller.offer());
    ASSERT_FALSE(caller.waitResponse(200).isEmpty());
    caller.ack();
    // Audio flows both ways again, and the caller's words are recorded.
    caller.talk(ulawTone(8000, 1100), 50, 20);
    EXPECT_TRUE(waitUntil([&] { return caller.rtpReceived() > beforeHold + 10; }, 10s));
    caller.bye();
    ASSERT_TRUE(waitIdle()) << sysJournal().constData();
    const auto recs = records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].CallType.text(), QStringLiteral("2")) << sysJournal().constData();
    const QVector<qint16> words = message();
    EXPECT_GT(tonePower(words, 1100), 100 * tonePower(words, 1500));
}

} // namespace
} // namespace zolt::test
