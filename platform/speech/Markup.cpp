/*
 * Turns text that may carry the engine's XML-like markup into one SSML document for espeak. A
 * hand-written scanner walks the text once. Comments, processing instructions and declarations are
 * skipped, and well-formed tags go to Converter::handle. Entity references are decoded, and every
 * other character is escaped as text, including a '<' or '&' that starts no tag or entity.
 * Converter keeps a stack of open elements with their SSML end strings, so an end tag closes
 * everything opened inside it and anything left open is closed at the end. Silence before the
 * first non-space character is returned apart as leadingSilenceMs.
 */
#include "platform/speech/Markup.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <cmath>
#include <optional>

namespace zolt::speech {

namespace {

// espeak's slowest rate is 80 words per minute against 175 normally.
constexpr double kSlowestFactor = 80.0 / 175.0;
// rateFactor(10) is 3, so the fastest rate speaks three times as fast as rate 0.
constexpr double kFastestFactor = 3.0;
// Also bounds pitch tags, to plus or minus ten semitones.
constexpr int kRateSteps = 10;

// A parsed start or end tag. A repeated attribute name keeps its last value, because QHash::insert
// replaces.
struct Tag {
    QString name; // lower case
    bool closing = false;
    bool selfClosing = false;
    QHash<QString, QString> attributes; // names in lower case
    qsizetype end = 0;                  // index after '>'
};

// An element that was opened and is waiting for its end tag.
struct OpenElement {
    QString name;    // markup name; empty when only an enclosing end closes it
    QString ssmlEnd; // what closes it in SSML, may be empty
};

// A digit cannot start a name, so "<3" is spoken as text.
bool isNameStart(QChar c) {
    return c.isLetter() || c == u'_';
}

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.' || c == u':';
}

// Quotes stay as they are because this output is element content. xmlEscape adds them for text
// that may land in attribute values.
void appendEscaped(QString& out, QChar c) {
    if (c == u'&') {
        out += QStringLiteral("&amp;");
    } else if (c == u'<') {
        out += QStringLiteral("&lt;");
    } else if (c == u'>') {
        out += QStringLiteral("&gt;");
    } else {
        out += c;
    }
}

// The character an entity reference at s[at] == '&' stands for, and the index
// after it; nullopt when the '&' starts no entity and is plain text.
std::optional<std::pair<QString, qsizetype>> readEntity(const QString& s, qsizetype at) {
    // A '&' with no ';' within the next 12 characters is plain text, so a long run of text is
    // never taken as one entity name.
    const qsizetype semi = s.indexOf(u';', at + 1);
    if (semi < 0 || semi - at > 12) {
        return std::nullopt;
    }
    const QString name = s.mid(at + 1, semi - at - 1);
    static const QHash<QString, QString> named{{QStringLiteral("amp"), QStringLiteral("&")},
                                               {QStringLiteral("lt"), QStringLiteral("<")},
                                               {QStringLiteral("gt"), QStringLiteral(">")},
                                               {QStringLiteral("quot"), QStringLiteral("\"")},
                                               {QStringLiteral("apos"), QStringLiteral("'")}};
    if (const auto it = named.find(name); it != named.end()) {
        return std::make_pair(it.value(), semi + 1);
    }
    // "&#65;" and "&#x41;" both give "A". Zero, surrogates, values above 0x10FFFF and unparsable
    // digits such as "&#x;" give nullopt, so the '&' is spoken.
    if (name.size() >= 2 && name.front() == u'#') {
        bool ok = false;
        const bool hex = name.at(1) == u'x' || name.at(1) == u'X';
        const uint code = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
        if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
            const char32_t cp = code;
            return std::make_pair(QString::fromUcs4(&cp, 1), semi + 1);
        }
    }
    return std::nullopt;
}

// Used for attribute values. An '&' that starts no entity is kept as it is.
QString decodeEntities(const QString& s) {
    QString out;
    for (qsizetype i = 0; i < s.size();) {
        if (s.at(i) == u'&') {
            if (const auto entity = readEntity(s, i)) {
                out += entity->first;
                i = entity->second;
                continue;
            }
        }
        out += s.at(i);
        ++i;
    }
    return out;
}

void skipSpace(const QString& s, qsizetype& i) {
    while (i < s.size() && s.at(i).isSpace()) {
        ++i;
    }
}

// Reads a tag at s[at] == '<'; nullopt when it is no well-formed tag, so the
// '<' is plain text.
std::optional<Tag> readTag(const QString& s, qsizetype at) {
    // Anything unexpected gives nullopt, so the whole tag is then spoken as text and not
    // half-parsed.
    Tag tag;
    qsizetype i = at + 1;
    if (i < s.size() && s.at(i) == u'/') {
        tag.closing = true;
        ++i;
    }
    if (i >= s.size() || !isNameStart(s.at(i))) {
        return std::nullopt;
    }
    const qsizetype nameStart = i;
    while (i < s.size() && isNameChar(s.at(i))) {
        ++i;
    }
    tag.name = s.mid(nameStart, i - nameStart).toLower();
    while (true) {
        skipSpace(s, i);
        if (i >= s.size()) {
            return std::nullopt;
        }
        const QChar c = s.at(i);
        if (c == u'>') {
            tag.end = i + 1;
            return tag;
        }
        // Only start tags may close themselves, so "</a/>" is not a tag.
        if (c == u'/' && !tag.closing && i + 1 < s.size() && s.at(i + 1) == u'>') {
            tag.selfClosing = true;
            tag.end = i + 2;
            return tag;
        }
        // End tags take no attributes, so "</rate x=1>" is spoken as text.
        if (tag.closing || !isNameStart(c)) {
            return std::nullopt;
        }
        const qsizetype attrStart = i;
        while (i < s.size() && isNameChar(s.at(i))) {
            ++i;
        }
        const QString attr = s.mid(attrStart, i - attrStart).toLower();
        skipSpace(s, i);
        if (i >= s.size() || s.at(i) != u'=') {
            return std::nullopt;
        }
        ++i;
        skipSpace(s, i);
        if (i >= s.size()) {
            return std::nullopt;
        }
        QString value;
        const QChar quote = s.at(i);
        if (quote == u'"' || quote == u'\'') {
            const qsizetype close = s.indexOf(quote, i + 1);
            if (close < 0) {
                return std::nullopt;
            }
            value = s.mid(i + 1, close - i - 1);
            i = close + 1;
        } else {
            const qsizetype valueStart = i;
            // An unquoted value stops at space, '>' or '/', so speed=5/> reads "5" and the tag is
            // self-closing.
            while (i < s.size() && !s.at(i).isSpace() && s.at(i) != u'>' && s.at(i) != u'/') {
                ++i;
            }
            value = s.mid(valueStart, i - valueStart);
        }
        // A '<' inside a value means a quote was probably left open and reached into later markup,
        // so the tag is rejected.
        if (value.contains(u'<')) {
            return std::nullopt;
        }
        // speed=" 5 " reads as 5, because the value is decoded and trimmed.
        tag.attributes.insert(attr, decodeEntities(value).trimmed());
    }
}

// Index after a comment, processing instruction or declaration at s[at] == '<',
// nullopt when there is none.
std::optional<qsizetype> skipSpecial(const QString& s, qsizetype at) {
    // An unterminated "<!--" returns nullopt. readTag then also rejects it ('!' starts no name),
    // so it is spoken as text.
    const auto skipTo = [&](const QString& start, const QString& end) -> std::optional<qsizetype> {
        if (!QStringView(s).mid(at).startsWith(start)) {
            return std::nullopt;
        }
        const qsizetype found = s.indexOf(end, at + start.size());
        if (found < 0) {
            return std::nullopt;
        }
        return found + end.size();
    };
    if (auto r = skipTo(QStringLiteral("<!--"), QStringLiteral("-->"))) {
        return r;
    }
    if (auto r = skipTo(QStringLiteral("<?"), QStringLiteral("?>"))) {
        return r;
    }
    // "<!DOCTYPE speak>" is skipped up to its first '>'.
    if (at + 2 < s.size() && s.at(at + 1) == u'!' && s.at(at + 2).isLetter()) {
        return skipTo(QStringLiteral("<!"), QStringLiteral(">"));
    }
    return std::nullopt;
}

std::optional<int> intAttribute(const Tag& tag, const QString& name) {
    const auto it = tag.attributes.find(name);
    if (it == tag.attributes.end()) {
        return std::nullopt;
    }
    bool ok = false;
    // "5.5" or "fast" fail toInt, and the attribute then counts as absent.
    const int value = it.value().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString percent(double factor) {
    // 0.4571 becomes "46%", rounded to the nearest whole percent.
    return QString::number(std::lround(factor * 100.0)) + u'%';
}

int clampRate(int rate) {
    return std::clamp(rate, -kRateSteps, kRateSteps);
}

// The SSML that opens a mapped element, empty for a tag that maps to nothing.
QString ssmlStart(const Tag& tag, int baseRate, QString& ssmlEnd) {
    const QString prosodyEnd = QStringLiteral("</prosody>");
    if (tag.name == u"rate") {
        double factor = 0;
        if (const auto speed = intAttribute(tag, QStringLiteral("speed"))) {
            factor = rateFactor(clampRate(clampRate(baseRate) + *speed)) / rateFactor(clampRate(baseRate));
        } else if (const auto abs = intAttribute(tag, QStringLiteral("absspeed"))) {
            factor = rateFactor(clampRate(*abs)) / rateFactor(clampRate(baseRate));
        } else {
            return {};
        }
        ssmlEnd = prosodyEnd;
        return QStringLiteral("<prosody rate=\"%1\">").arg(percent(factor));
    }
    if (tag.name == u"volume") {
        const auto level = intAttribute(tag, QStringLiteral("level"));
        if (!level) {
            return {};
        }
        ssmlEnd = prosodyEnd;
        // level 150 clamps to 100 and gives "100%". level 50 gives "50%".
        return QStringLiteral("<prosody volume=\"%1\">").arg(percent(std::clamp(*level, 0, 100) / 100.0));
    }
    if (tag.name == u"pitch") {
        auto steps = intAttribute(tag, QStringLiteral("middle"));
        if (!steps) {
            steps = intAttribute(tag, QStringLiteral("absmiddle"));
        }
        if (!steps) {
            return {};
        }
        // One step is a semitone.
        ssmlEnd = prosodyEnd;
        // middle 12 clamps to 10 and gives 2^(10/12) ≈ 1.782, "178%". When both attributes are
        // present, middle is used and absmiddle is ignored.
        const double factor = std::pow(2.0, std::clamp(*steps, -kRateSteps, kRateSteps) / 12.0);
        return QStringLiteral("<prosody pitch=\"%1\">").arg(percent(factor));
    }
    if (tag.name == u"emph") {
        ssmlEnd = QStringLiteral("</emphasis>");
        return QStringLiteral("<emphasis>");
    }
    if (tag.name == u"spell") {
        ssmlEnd = QStringLiteral("</say-as>");
        return QStringLiteral("<say-as interpret-as=\"characters\">");
    }
    // Unknown tags map to nothing and leave ssmlEnd empty. They are still pushed, so their content
    // is spoken and their end tag is consumed.
    return {};
}

class Converter {
public:
    explicit Converter(int baseRate) : baseRate_(baseRate) {}

    SsmlText run(const QString& text) {
        out_ = QStringLiteral("<speak>");
        // One pass over the text. Each branch moves i past what it consumed, and any '<' or '&' it
        // cannot read falls through to plain text.
        for (qsizetype i = 0; i < text.size();) {
            const QChar c = text.at(i);
            if (c == u'<') {
                if (const auto after = skipSpecial(text, i)) {
                    i = *after;
                    continue;
                }
                if (const auto tag = readTag(text, i)) {
                    handle(*tag);
                    i = tag->end;
                    continue;
                }
            } else if (c == u'&') {
                if (const auto entity = readEntity(text, i)) {
                    for (const QChar e : entity->first) {
                        // Decoded characters are escaped again and count as speech, so "&lt;"
                        // reaches espeak as "&lt;" and is spoken.
                        appendText(e);
                    }
                    i = entity->second;
                    continue;
                }
            }
            appendText(c);
            ++i;
        }
        closeDownTo(0);
        out_ += QStringLiteral("</speak>");
        return {out_, leadingSilenceMs_};
    }

private:
    void handle(const Tag& tag) {
        if (tag.closing) {
            // Searches from the innermost element outward. <rate speed="2"><emph>hi</rate> emits
            // </emphasis></prosody>, closing the emphasis too.
            for (qsizetype n = open_.size(); n > 0; --n) {
                if (open_.at(n - 1).name == tag.name) {
                    closeDownTo(n - 1);
                    break;
                }
            }
            return; // an end tag that closes nothing is dropped
        }
        if (tag.name == u"silence") {
            const auto msec = intAttribute(tag, QStringLiteral("msec"));
            // A missing or negative msec drops the tag.
            if (msec && *msec >= 0) {
                if (spoken_) {
                    out_ += QStringLiteral("<break time=\"%1ms\"/>").arg(*msec);
                } else {
                    // Pauses before any speech add up: two leading 300 ms silences give 600 ms.
                    leadingSilenceMs_ += *msec;
                }
            }
            return;
        }
        QString ssmlEnd;
        const QString start = ssmlStart(tag, baseRate_, ssmlEnd);
        out_ += start;
        if (tag.selfClosing) {
            // An empty rate, volume or pitch tag holds until its enclosing element ends.
            if (!ssmlEnd.isEmpty()) {
                open_.append({QString(), ssmlEnd});
            }
            return;
        }
        // Pushed even when ssmlEnd is empty, so its end tag finds it here and does not close an
        // outer element of the same name.
        open_.append({tag.name, ssmlEnd});
    }

    void appendText(QChar c) {
        // The first character that is not white space, escaped or not, ends the leading silence.
        spoken_ = spoken_ || !c.isSpace();
        appendEscaped(out_, c);
    }

    void closeDownTo(qsizetype depth) {
        while (open_.size() > depth) {
            out_ += open_.takeLast().ssmlEnd;
        }
    }

    int baseRate_;
    QString out_;
    bool spoken_ = false;
    int leadingSilenceMs_ = 0;
    QList<OpenElement> open_;
};

} // namespace

// a"b becomes a&quot;b. Quotes are escaped too, so the result fits inside attribute values as well
// as text.
QString xmlEscape(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'"') {
            out += QStringLiteral("&quot;");
        } else if (c == u'\'') {
            out += QStringLiteral("&apos;");
        } else {
            appendEscaped(out, c);
        }
    }
    return out;
}

// Empty or all-white-space text gives false.
bool startsWithMarkup(const QString& text) {
    for (const QChar c : text) {
        if (!c.isSpace()) {
            return c == u'<';
        }
    }
    return false;
}

SsmlText toSsml(const QString& text, bool parseMarkup, int baseRate) {
    // Even "<silence msec="500"/>" is escaped and spoken literally here, and there is no leading
    // silence.
    if (!parseMarkup) {
        QString out = QStringLiteral("<speak>");
        for (const QChar c : text) {
            appendEscaped(out, c);
        }
        return {out + QStringLiteral("</speak>"), 0};
    }
    return Converter(baseRate).run(text);
}

// Rate 5 gives 3^0.5 ≈ 1.73 and rate -5 gives (80/175)^0.5 ≈ 0.68. Out-of-range rates act as the
// nearest end, so 20 acts as 10.
double rateFactor(int rate) {
    const double steps = std::clamp(rate, -kRateSteps, kRateSteps) / double(kRateSteps);
    return rate >= 0 ? std::pow(kFastestFactor, steps) : std::pow(kSlowestFactor, -steps);
}

} // namespace zolt::speech
