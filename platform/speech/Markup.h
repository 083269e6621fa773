#pragma once

#include <QString>

namespace zolt::speech {

// Texts may carry the engine's own XML markup (<silence msec="500"/>, <rate>,
// <volume>, <pitch>, <emph>, <spell>, ...). espeak reads SSML instead, so every
// text is turned into one SSML document: the simple tags are mapped, every other
// tag is dropped with its content kept, and all text is escaped so that a stray
// "&", "<" or ">" is spoken rather than breaking the document.

// Escapes & < > " ' for inserting caller texts (names, numbers) into a text
// that will be read as markup.
QString xmlEscape(const QString& text);

// True when the engine's default would read the text as markup: its first
// character that is not white space is "<".
bool startsWithMarkup(const QString& text);

// What espeak is given for one text. espeak drops pauses that come before
// the first word, so those are kept apart and added as silence.
struct SsmlText {
    QString document;
    int leadingSilenceMs = 0;

    bool operator==(const SsmlText&) const = default;
};

// The SSML document espeak speaks for text. With parseMarkup false the whole
// text is spoken literally. baseRate is the voice's rate (-10..10), needed to
// map absolute rate tags.
SsmlText toSsml(const QString& text, bool parseMarkup, int baseRate = 0);

// The speaking speed relative to normal for a rate of the engine's scale: 1 at
// 0, three times faster at 10, about 0.46 at -10.
double rateFactor(int rate);

} // namespace zolt::speech
