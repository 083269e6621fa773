/*
 * Builds and splits the text messages of the numbered channels. The mail channels (211, 112) join
 * parts with character 20 and strip it from fields. The speech-helper channel (7) puts the
 * argument right after a colon-ended keyword, with further fields after CR LF each. Every other
 * channel joins with CR LF after turning line breaks into blanks. buildMessage and splitMessage
 * pick the form from the channel number, so sender and receiver must pass the same one. truthField
 * and wholeNumberField then read single parts.
 */
#include "common/ChannelMessage.h"

namespace zolt {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool isMailChannel(long channel) {
    return channel == kChannelMailRelay || channel == kChannelMailHelper;
}

// Each CR LF, lone CR or lone LF becomes one blank.
QString blankLineBreaks(const QString& text) {
    // Text with neither CR nor LF comes back as it is, without a copy.
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            // A CR followed by LF is taken as one break, so "a\r\nb" gives "a b", not "a  b".
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += QLatin1Char(' ');
        } else if (c == QLatin1Char('\n')) {
            out += QLatin1Char(' ');
        } else {
            out += c;
        }
    }
    return out;
}

// Length of the keyword at the start of a speech-helper text: through its colon,
// which closes a keyword of four characters ("Say:") or five ("GVCS:").
qsizetype helperKeywordLength(const QString& text) {
    // Index 3 is tried first: "Say:hi" gives 4, "GVCS:x" gives 5; with no colon at either place
    // the keyword runs to the first CR LF, or is the whole text.
    if (text.size() >= 4 && text.at(3) == QLatin1Char(':'))
        return 4;
    if (text.size() >= 5 && text.at(4) == QLatin1Char(':'))
        return 5;
    const qsizetype lineEnd = text.indexOf(kCrLf);
    return lineEnd < 0 ? text.size() : lineEnd;
}

} // namespace

QString messageSeparator(long channel) {
    return isMailChannel(channel) ? QString(QChar(kMailSeparator)) : kCrLf;
}

QString cleanField(long channel, const QString& field) {
    if (isMailChannel(channel)) {
        QString out = field;
        out.remove(QChar(kMailSeparator));
        return out;
    }
    return blankLineBreaks(field);
}

QString buildMessage(long channel, const QString& keyword, const QStringList& fields) {
    // The first field becomes the argument; fields.value(0) gives an empty argument when no fields
    // are passed.
    if (channel == kChannelSpeechHelper)
        return buildHelperMessage(keyword, fields.value(0), fields.mid(1));
    const QString separator = messageSeparator(channel);
    QString text = cleanField(channel, keyword);
    for (const QString& field : fields) {
        text += separator;
        text += cleanField(channel, field);
    }
    return text;
}

QStringList splitMessage(long channel, const QString& text) {
    if (channel == kChannelSpeechHelper) {
        const HelperMessage message = parseHelperMessage(text);
        // Keyword and argument are parts 0 and 1 here, so hasFields counts the argument as the
        // first field.
        return QStringList{message.keyword, message.argument} + message.fields;
    }
    return text.split(messageSeparator(channel));
}

bool hasFields(const QStringList& parts, qsizetype fields) {
    // parts holds the keyword too: needing 2 fields means at least 3 parts.
    return parts.size() >= fields + 1;
}

QString buildHelperMessage(const QString& keyword, const QString& argument, const QStringList& fields) {
    QString text = blankLineBreaks(keyword) + blankLineBreaks(argument);
    for (const QString& field : fields) {
        text += kCrLf;
        text += blankLineBreaks(field);
    }
    return text;
}

HelperMessage parseHelperMessage(const QString& text) {
    HelperMessage message;
    const qsizetype keywordLength = helperKeywordLength(text);
    message.keyword = text.left(keywordLength);
    // "Say:hello\r\n1\r\n2" gives keyword "Say:", argument "hello" and fields "1", "2".
    const QStringList rest = text.mid(keywordLength).split(kCrLf);
    message.argument = rest.value(0);
    message.fields = rest.mid(1);
    return message;
}

std::optional<bool> truthField(const QString& field) {
    if (field.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (field.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    // Only the number path trims: " 0 " is false, "2.5" true, while " True" and "yes" give
    // nullopt.
    const double n = field.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return n != 0;
}

std::optional<long> wholeNumberField(const QString& field) {
    bool ok = false;
    const long n = field.trimmed().toLong(&ok);
    return ok ? std::optional<long>(n) : std::nullopt;
}

} // namespace zolt
