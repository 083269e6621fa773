#pragma once

#include "common/ChannelWords.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace zolt {

// Channel numbers.
constexpr long kChannelProcessControl = 205;
constexpr long kChannelSpeech = 206;
constexpr long kChannelCallProgress = 207;
constexpr long kChannelLineCommand = 208;
constexpr long kChannelCallerId = 209;
constexpr long kChannelEndOfCall = 210;
constexpr long kChannelMailRelay = 211;
constexpr long kChannelMailHelper = 112;
constexpr long kChannelSpeechHelper = 7;

// The channels' keywords are named in common/ChannelWords.h.
using channel::command::kReopenLine;
using channel::progress::kServiceNotice;

// The character 20 that separates the parts of a mail message.
constexpr char16_t kMailSeparator = 0x14;

// Separator between the parts of a message: the character 20 on the mail
// channels (211, 112), CR LF on every other channel.
QString messageSeparator(long channel);

// A field made safe to send on a channel, so it can never shift the fields
// after it: on the mail channels the character 20 is removed (line breaks of a
// mail body stay); elsewhere each CR LF, lone CR or lone LF becomes one blank.
QString cleanField(long channel, const QString& field);

// The text of a message: the keyword and its fields, each cleaned, joined by
// the channel's separator. On the speech-helper channel the first field is the
// argument that follows the keyword at once (see buildHelperMessage).
QString buildMessage(long channel, const QString& keyword, const QStringList& fields = {});

// The parts of a received message, split at every separator; part 0 is the
// keyword. On the speech-helper channel: keyword, argument, further fields.
QStringList splitMessage(long channel, const QString& text);

// True when parts (as splitMessage gives them) carry at least `fields` fields
// after the keyword; a receiver ignores a message that lacks a field it needs.
bool hasFields(const QStringList& parts, qsizetype fields);

// Readers of message fields. A truth value is "True" or "False" in any letter
// case, or a number (0 is false); a whole number may carry blanks around it.
std::optional<bool> truthField(const QString& field);
std::optional<long> wholeNumberField(const QString& field);

// A message of the speech-helper channel (7): a keyword ending in ':' ("Say:",
// "GVCS:"), its argument right after it, then further fields after CR LF each
// ("Say:" adds device, rate, voice, format; "GVCS:" carries one voice per line,
// the first one as the argument).
struct HelperMessage {
    QString keyword;
    QString argument;
    QStringList fields;
};

QString buildHelperMessage(const QString& keyword, const QString& argument = {},
                           const QStringList& fields = {});
HelperMessage parseHelperMessage(const QString& text);

} // namespace zolt
