#pragma once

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
struct Result {
    ErrorCode code = ErrorCode::None;
    QString description;

    bool ok() const { return code == ErrorCode::None; }
    int number() const { return static_cast<int>(code); }

    static Result success() { return {}; }
    static Result failure(ErrorCode code, const QString& description) { return {code, description}; }
};

} // namespace zolt::shell
