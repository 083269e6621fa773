#pragma once

#include <QString>

namespace zolt {

// Outcome of an operation: a layer's error number (its enum's 0 is success)
// and a text fit for a journal line.
template <typename Code> struct CodedResult {
    Code code = Code{};
    QString description;

    bool ok() const { return code == Code{}; }
    int number() const { return static_cast<int>(code); }

    static CodedResult success() { return {}; }
    static CodedResult failure(Code code, const QString& description) { return {code, description}; }
};

} // namespace zolt
