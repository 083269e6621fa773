/*
 * Decides from how a call ended what type its record gets, whether its recording is kept, and
 * whether the record is written and named in the recent-calls list.
 */
#include "calldata/CallFinal.h"

#include "common/CallRecord.h"
#include "common/CallTypes.h"

namespace zolt::mdlCalls {

CallFinal finalOfCall(const CallEnding& call) {
    CallFinal result;
    result.type = call.type;
    if (hasMessageFile(call.type)) {
        // A message needs more than one second whatever the setting, so a one-second message
        // becomes kNoMessage.
        const long long keepAbove = call.type == calltype::kMessage ? 1 : call.keepRecordingsAbove;
        if (call.seconds > keepAbove)
            result.keepsRecording = true;
        else
            result.type = calltype::kNoMessage;
    }
    result.kept =
        !(call.messagesOnly && (result.type == calltype::kNoMessage || result.type == calltype::kOutgoing));
    result.recent = result.kept && !call.ownerMailbox;
    return result;
}

} // namespace zolt::mdlCalls
