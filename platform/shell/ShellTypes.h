#pragma once

#include "common/CodedResult.h"

#include <QString>

namespace zolt::shell {

// Error numbers of the shell layer; 0 is success.
enum class ErrorCode : int {
    None = 0,
    EmptyCommand = 1,
    ProgramNotFound = 2,
    NotExecutable = 3,
    BadArgument = 4,
    StartFailed = 5,
    FileMissing = 6,
    BadLink = 7,
    NoDesktop = 8,
    OpenFailed = 9,
    BadPath = 10,
    WriteFailed = 11,
};

// Outcome of an operation: a number and a text fit for a journal line
// ("Error Send To APP ->" followed by the number and the text).
using Result = CodedResult<ErrorCode>;

} // namespace zolt::shell
