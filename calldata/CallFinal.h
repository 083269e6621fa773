#pragma once

#include <QString>

namespace zolt::mdlCalls {

// What is known of a call as it ends, whether it ended on the line or is
// recovered at the next start after the service ended during it.
struct CallEnding {
    QString type;                      // the call type so far
    long long seconds = 0;             // the recording's length; 0 when none can be read
    long long keepRecordingsAbove = 0; // txtListRecMoreThen, in seconds
    bool messagesOnly = false;         // chkListMessagesOnly
    bool ownerMailbox = false;         // the owner's mailbox call by telephone
};

struct CallFinal {
    QString type;
    // The recording is kept: its length goes into the record.
    bool keepsRecording = false;
    // The record is written at all.
    bool kept = true;
    // The call is named in the recent-calls list as well.
    bool recent = true;
};

// A message must be longer than a second and a recorded call longer than
// the set minimum, or the call counts as one without a message; with the
// messages-only setting such a call, and an outgoing one without a
// recording, is not kept. The owner's mailbox call is never in the list.
CallFinal finalOfCall(const CallEnding& call);

} // namespace zolt::mdlCalls
