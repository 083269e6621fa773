#pragma once

#include "common/CodedResult.h"

#include <QFlags>
#include <QString>

namespace zolt::speech {

// Error numbers of the speech layer; 0 is success.
enum class ErrorCode : int {
    None = 0,
    EngineUnavailable = 1,
    BadVoice = 2,
    BadRate = 3,
    BadVolume = 4,
    BadDevice = 5,
    NoDevice = 6,
    DeviceFailed = 7,
    NoLine = 8,
    LineClosed = 9,
    BadFormat = 10,
    FileOpen = 11,
    FileWrite = 12,
    Synthesis = 13,
};

// Outcome of an operation: a number and a text fit for "ErrSetTTSLineOutput:"
// style journal lines.
using Result = CodedResult<ErrorCode>;

// Speak flags with the engine's numbers, so callers can pass their stored flag
// words through (11 = Async | PurgeBeforeSpeak | IsXML). Speak() is always
// asynchronous and always purges; the flags only choose how markup is read:
// IsXML reads it, IsNotXML speaks the text literally, neither reads it when the
// text begins with "<".
enum class SpeakFlag : int {
    Default = 0,
    Async = 1,
    PurgeBeforeSpeak = 2,
    IsXML = 8,
    IsNotXML = 16,
};
Q_DECLARE_FLAGS(SpeakFlags, SpeakFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(SpeakFlags)

// How a speech stream ended.
enum class EndReason {
    Completed, // every sample was played or handed to the line
    Stopped,   // Stop() or a purging Speak() cut it off
    Failed,    // the output could not be opened or broke down
};

} // namespace zolt::speech
