#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace zolt::tts {

// A number argument of a channel-7 command: a decimal whole number with an
// optional sign, blanks and line breaks around it allowed. Anything else, or a
// value outside the type's range, gives nullopt so the command keeps the
// current setting.
std::optional<qint16> toInt16(const QString& text);
std::optional<qint32> toInt32(const QString& text);

} // namespace zolt::tts
