/*
 * Places real calls from a Baresip softphone to the SIP line. The line is switched OFF while the
 * first call rings and ON again before a second dial, and the test checks that each call is
 * entered once and recorded.
 */
#include "tests/system/sip/SipSystem.h"

#include "common/ChannelMessage.h"
#include "tests/support/Programs.h"

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

// Switched off while a call rings, the SIP line enters that call once and
// the caller hears the line busy; switched on again, it takes the next call.
TEST_F(SipCalls, OffWhileACallRingsEntersItOnceAndOnTakesTheNextCall) {
    quickAnswering();
    setAnswering(QStringLiteral("txtNumOfRing"), QStringLiteral("6"));
    useSipLine();
    startCalls();
    const QString closed = msg({"LineStatus", "1", "1", "False"});
    const QString open = msg({"LineStatus", "1", "0", "False"});

    Baresip caller({});
    ASSERT_TRUE(caller.start()) << caller.output().toStdString();
    ASSERT_TRUE(caller.command(QStringLiteral("dial"), lineUri()));
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"Tapi_Ring", "1", "2", "False"}), 20s))
        << sysJournal().constData();
    command({QStringLiteral("OFF")});
    // Switching off ends the ringing call: an idle message comes first, then the closed status,
    // and the caller sees its call closed.
    ASSERT_TRUE(waitFor(kChannelEndOfCall, msg({"Tapi_Idle", "1", "0"})));
    ASSERT_TRUE(waitFor(kChannelCallProgress, closed));
    EXPECT_TRUE(caller.waitEvent(QStringLiteral("CALL_CLOSED"))) << caller.output().toStdString();
    forget();
    command({QStringLiteral("ON")});
    ASSERT_TRUE(waitFor(kChannelCallProgress, open, 20s));

    ASSERT_TRUE(caller.command(QStringLiteral("dial"), lineUri()));
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"Tapi_Ring", "1", "1", "False"}), 20s))
        << sysJournal().constData();
    ASSERT_TRUE(caller.command(QStringLiteral("hangup")));
    ASSERT_TRUE(waitFor(kChannelEndOfCall, msg({"Tapi_Idle", "1", "0"}), 20s));
    // Across both calls the line reports Tapi_Incomming only once, while records holds one entry
    // per call.
    EXPECT_EQ(withKeyword(kChannelCallProgress, QStringLiteral("Tapi_Incomming")).size(), 1);
    EXPECT_EQ(records().size(), 2u);
}

} // namespace
} // namespace zolt::test
