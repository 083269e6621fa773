/*
 * Writes and reads desktop entry values. An Exec value has two layers: quoteWord quotes and
 * escapes each word under the Exec rules, then escapeString applies the file's string escapes to
 * the joined line. Reading reverses this: desktopEntryValue returns Exec raw, and parseExecValue
 * undoes the string escapes before it splits words. Other keys are unescaped directly by
 * desktopEntryValue.
 */
#include "platform/shell/DesktopEntry.h"

namespace zolt::shell {

namespace {

// An empty word needs quotes so it survives as "" instead of vanishing between spaces.
bool needsQuotes(const QString& word) {
    static const QString reserved = QStringLiteral(" \t\n\r\"'\\><~|&;$*?#()`");
    if (word.isEmpty()) {
        return true;
    }
    for (const QChar c : word) {
        if (reserved.contains(c)) {
            return true;
        }
    }
    return false;
}

// Example: 50% has nothing reserved, so it stays unquoted and becomes 50%%. The word a\b is quoted
// as "a\\b", which escapeString then turns into "a\\\\b".
QString quoteWord(const QString& word) {
    QString out;
    const bool quote = needsQuotes(word);
    if (quote) {
        out += QLatin1Char('"');
    }
    for (const QChar c : word) {
        if (quote && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                      c == QLatin1Char('\\'))) {
            out += QLatin1Char('\\');
        }
        // Percent is doubled whether or not the word is quoted, and parseExecValue folds %% back
        // in both states.
        if (c == QLatin1Char('%')) {
            out += QLatin1Char('%'); // "%" starts a field code
        }
        out += c;
    }
    if (quote) {
        out += QLatin1Char('"');
    }
    return out;
}

QString escapeString(const QString& text) {
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A lone trailing backslash, or an unknown escape such as \x, is kept as written with both
// characters.
QString unescapeString(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(++i);
        switch (next.unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case '\\':
            out += QLatin1Char('\\');
            break;
        default:
            out += c;
            out += next;
        }
    }
    return out;
}

} // namespace

// Rejects every code below 0x20, including tab and line breaks, and also DEL.
bool fitsExecValue(const QStringList& words) {
    for (const QString& word : words) {
        for (const QChar c : word) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                return false;
        }
    }
    return true;
}

QString execValue(const QStringList& words) {
    QStringList quoted;
    for (const QString& word : words) {
        quoted.append(quoteWord(word));
    }
    return escapeString(quoted.join(QLatin1Char(' ')));
}

std::optional<QStringList> parseExecValue(const QString& value) {
    // Continuing the a\b example: unescaping gives "a\\b", and inside the quotes the first
    // backslash takes the next character literally, which gives a\b.
    const QString text = unescapeString(value);
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < text.size()) {
                word += text.at(++i);
            } else if (c == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('%')) {
                word += c;
                ++i;
            } else {
                word += c;
            }
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (inWord) {
                words.append(word);
                word.clear();
                inWord = false;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            inWord = true;
        } else if (c == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('%')) {
            word += c;
            inWord = true;
            ++i;
        } else {
            word += c;
            inWord = true;
        }
    }
    // An unclosed quote fails the whole value rather than guessing where the word ends.
    if (quoted) {
        return std::nullopt;
    }
    if (inWord) {
        words.append(word);
    }
    return words;
}

std::optional<QString> desktopEntryValue(const QString& text, const QString& key) {
    bool inGroup = false;
    // Only keys in the [Desktop Entry] group count. Any later group header switches matching off,
    // and the first matching line wins.
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('['))) {
            inGroup = trimmed == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inGroup || trimmed.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // The key is compared case-sensitively after the spaces around it are trimmed, so "Exec =
        // x" matches Exec.
        if (equals < 0 || line.left(equals).trimmed() != key) {
            continue;
        }
        const QString value = line.mid(equals + 1).trimmed();
        // Exec stays escaped because parseExecValue must undo the string escapes itself before it
        // splits words.
        return key == QStringLiteral("Exec") ? value : unescapeString(value);
    }
    return std::nullopt;
}

} // namespace zolt::shell
