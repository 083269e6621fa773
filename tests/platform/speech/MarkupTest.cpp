/*
 * Tests toSsml, which turns text carrying its own markup tags into the SSML document espeak reads,
 * along with xmlEscape, startsWithMarkup and the rate-to-words-per-minute scale. Each SsmlCase
 * gives the input text, whether to parse markup, a base rate, the expected document and the
 * leading silence in milliseconds. The cases run as a parameterized suite named after each case.
 */
#include "platform/speech/Markup.h"
#include "platform/speech/Espeak.h"

#include <gtest/gtest.h>

namespace zolt::speech {
namespace {

struct SsmlCase {
    const char* name;
    const char* text;
    bool parseMarkup;
    // The voice's own rate, on the same scale, against which absolute rates are worked out.
    int baseRate;
    const char* ssml;
    // Silence before the first spoken word is returned separately in milliseconds rather than
    // placed in the document; it is 0 when there is none.
    int leadingSilenceMs = 0;
};

void PrintTo(const SsmlCase& c, std::ostream* os) {
    *os << c.name;
}

class ToSsml : public testing::TestWithParam<SsmlCase> {};

TEST_P(ToSsml, GivesTheDocumentEspeakReads) {
    const SsmlCase& c = GetParam();
    const SsmlText out = toSsml(QString::fromUtf8(c.text), c.parseMarkup, c.baseRate);
    EXPECT_EQ(out.document, QString::fromUtf8(c.ssml));
    EXPECT_EQ(out.leadingSilenceMs, c.leadingSilenceMs);
}

// Worked values: relative speed 10 gives 300%, since 525 / 175 words per minute is 3. Absolute
// speed 0 against voice rate 10 gives 175 / 525 = 33%. The two leading silences, 500 and 250, add
// up to 750.
const SsmlCase kSsmlCases[] = {
    {"PlainWords", "hello", true, 0, "<speak>hello</speak>"},
    {"SilenceBecomesBreak", "hello<silence msec=\"500\"/>there", true, 0,
     "<speak>hello<break time=\"500ms\"/>there</speak>"},
    {"SilenceBeforeTheFirstWordKeptApart", "<silence msec=\"500\"/> <emph><silence msec=\"250\"/>hi</emph>",
     true, 0, "<speak> <emphasis>hi</emphasis></speak>", 750},
    {"TagNamesAnyCase", "x<SILENCE MSEC='200'/>y", true, 0, "<speak>x<break time=\"200ms\"/>y</speak>"},
    {"SilenceWithoutNumberDropped", "x<silence msec=\"soon\"/>y", true, 0, "<speak>xy</speak>"},
    {"StrayCharactersEscaped", "Smith & Sons <1> 2 > 1", true, 0,
     "<speak>Smith &amp; Sons &lt;1&gt; 2 &gt; 1</speak>"},
    {"LessThanWithoutTagEnd", "x <y", true, 0, "<speak>x &lt;y</speak>"},
    {"EntitiesDecodedAndEscapedAgain", "&amp;&lt;&#65;&#x42;&quot;&bogus; &", true, 0,
     "<speak>&amp;&lt;AB\"&amp;bogus; &amp;</speak>"},
    {"RelativeRate", "<rate speed=\"10\">fast</rate> slow", true, 0,
     "<speak><prosody rate=\"300%\">fast</prosody> slow</speak>"},
    {"AbsoluteRateAgainstVoiceRate", "<rate absspeed=\"0\">x</rate>", true, 10,
     "<speak><prosody rate=\"33%\">x</prosody></speak>"},
    {"Volume", "<volume level=\"50\">quiet</volume>", true, 0,
     "<speak><prosody volume=\"50%\">quiet</prosody></speak>"},
    {"EmptyVolumeTagHoldsToTheEnd", "a<volume level=\"20\"/>rest", true, 0,
     "<speak>a<prosody volume=\"20%\">rest</prosody></speak>"},
    {"EmptyTagEndsWithItsParent", "<emph><volume level=\"20\"/>a</emph>b", true, 0,
     "<speak><emphasis><prosody volume=\"20%\">a</prosody></emphasis>b</speak>"},
    {"PitchClampedToScale", "<pitch middle=\"12\">hi</pitch>", true, 0,
     "<speak><prosody pitch=\"178%\">hi</prosody></speak>"},
    {"Spell", "<spell>abc</spell>", true, 0,
     "<speak><say-as interpret-as=\"characters\">abc</say-as></speak>"},
    {"UnknownTagsDroppedContentKept", "<doc><voice required=\"Gender=Female\">hi</voice> <b>there</b></doc>",
     true, 0, "<speak>hi there</speak>"},
    {"EndTagClosesInnerElements", "<rate speed=\"5\">a<emph>b</rate>c", true, 0,
     "<speak><prosody rate=\"173%\">a<emphasis>b</emphasis></prosody>c</speak>"},
    {"UnmatchedEndTagDropped", "</rate>hi</emph>", true, 0, "<speak>hi</speak>"},
    {"UnclosedElementClosedAtEnd", "<emph>hi", true, 0, "<speak><emphasis>hi</emphasis></speak>"},
    {"CommentsAndDeclarationsDropped", "<?xml version=\"1.0\"?><!-- note -->hi<!DOCTYPE x>", true, 0,
     "<speak>hi</speak>"},
    {"LiteralTextKeepsTags", "<silence msec=\"500\"/>a & b", false, 0,
     "<speak>&lt;silence msec=\"500\"/&gt;a &amp; b</speak>"},
};

INSTANTIATE_TEST_SUITE_P(Markup, ToSsml, testing::ValuesIn(kSsmlCases),
                         [](const testing::TestParamInfo<SsmlCase>& testCase) {
                             return std::string(testCase.param.name);
                         });

TEST(Markup, EscapedCallerTextSurvivesAsText) {
    const QString caller = QStringLiteral("<O'Brien & \"Sons\">");
    const QString escaped = xmlEscape(caller);
    EXPECT_EQ(escaped, QStringLiteral("&lt;O&apos;Brien &amp; &quot;Sons&quot;&gt;"));
    // The escaped text is decoded once and escaped again, so it stays text; the apostrophe and the
    // quote come out plain because element content does not need them escaped.
    EXPECT_EQ(toSsml(QStringLiteral("Call from ") + escaped, true).document,
              QStringLiteral("<speak>Call from &lt;O'Brien &amp; \"Sons\"&gt;</speak>"));
}

TEST(Markup, DetectsTextThatBeginsWithMarkup) {
    // Leading blanks are skipped before looking for a tag, and an empty string does not count as
    // markup.
    EXPECT_TRUE(startsWithMarkup(QStringLiteral("  <silence msec=\"1\"/>")));
    EXPECT_FALSE(startsWithMarkup(QStringLiteral("a <emph>b</emph>")));
    EXPECT_FALSE(startsWithMarkup(QString()));
}

TEST(Markup, RateScaleMapsToWordsPerMinute) {
    // The scale points -10, 0 and 10 map to 80, 175 and 525 words per minute, rising strictly in
    // between, and values past 10 are held at 525.
    EXPECT_EQ(espeak::wordsPerMinute(0), 175);
    EXPECT_EQ(espeak::wordsPerMinute(10), 525);
    EXPECT_EQ(espeak::wordsPerMinute(-10), 80);
    for (int r = -10; r < 10; ++r) {
        EXPECT_LT(espeak::wordsPerMinute(r), espeak::wordsPerMinute(r + 1)) << r;
    }
    EXPECT_EQ(espeak::wordsPerMinute(40), 525) << "held at the scale's end";
}

} // namespace
} // namespace zolt::speech
