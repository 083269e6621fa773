/*
 * Checks finalOfCall against a table of call endings, each run as its own named test. A row gives
 * the ending type, the length in seconds, the messages-only and owner-mailbox switches, and the
 * expected final type and three outcome flags. In the table, a message or recording no longer than
 * its minimum ends as type 0 and keeps no recording. With messages-only set, calls that end as
 * type 0 or 1 are neither kept nor recent. Owner-mailbox rows are never recent.
 */
#include "calldata/CallFinal.h"

#include <gtest/gtest.h>

using namespace zolt;
using mdlCalls::CallEnding;
using mdlCalls::finalOfCall;

namespace {

// One table row: the inputs for CallEnding and the CallFinal fields expected back. The minimum
// length is not part of the row; the test body passes 5.
struct Case {
    const char* name;
    const char* type;
    long long seconds;
    bool messagesOnly;
    bool ownerMailbox;
    const char* finalType;
    bool keepsRecording;
    bool kept;
    bool recent;
};

// Recorded calls must last longer than 5 s here, messages longer than 1 s.
const Case kCases[] = {
    {"NoMessage", "0", 0, false, false, "0", false, true, true},
    {"NoMessageMessagesOnly", "0", 0, true, false, "0", false, false, false},
    {"OutgoingUnrecorded", "1", 0, false, false, "1", false, true, true},
    {"OutgoingUnrecordedMessagesOnly", "1", 0, true, false, "1", false, false, false},
    {"MessageOfTwoSeconds", "2", 2, true, false, "2", true, true, true},
    {"MessageOfOneSecond", "2", 1, false, false, "0", false, true, true},
    {"MessageOfOneSecondMessagesOnly", "2", 1, true, false, "0", false, false, false},
    {"MessageUnreadable", "2", 0, false, false, "0", false, true, true},
    {"RecordedAboveMinimum", "3", 6, true, false, "3", true, true, true},
    {"RecordedAtMinimum", "3", 5, false, false, "0", false, true, true},
    {"RecordedAtMinimumMessagesOnly", "3", 5, true, false, "0", false, false, false},
    {"OutgoingRecordedAboveMinimum", "4", 6, true, false, "4", true, true, true},
    {"OutgoingRecordedAtMinimum", "4", 5, false, false, "0", false, true, true},
    {"OwnerMailboxMessage", "2", 9, false, true, "2", true, true, false},
    {"OwnerMailboxWithoutMessage", "0", 0, false, true, "0", false, true, false},
    {"OwnerMailboxMessagesOnly", "0", 0, true, true, "0", false, false, false},
};

class CallFinalTest : public testing::TestWithParam<Case> {};

TEST_P(CallFinalTest, TypeAndListing) {
    const Case& c = GetParam();
    const mdlCalls::CallFinal result =
        finalOfCall(CallEnding{QString::fromLatin1(c.type), c.seconds, 5, c.messagesOnly, c.ownerMailbox});
    EXPECT_EQ(result.type, QString::fromLatin1(c.finalType));
    EXPECT_EQ(result.keepsRecording, c.keepsRecording);
    EXPECT_EQ(result.kept, c.kept);
    EXPECT_EQ(result.recent, c.recent);
}

// Uses the row's name as the test name, so every name must be unique and made of letters, digits
// and underscores only.
std::string caseName(const testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, CallFinalTest, testing::ValuesIn(kCases), caseName);

} // namespace
