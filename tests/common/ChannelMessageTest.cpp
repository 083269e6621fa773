/*
 * Checks how messages between processes are built and split on each channel. buildMessage joins a
 * keyword and its fields with the channel's separator, which is CRLF on most channels and
 * kMailSeparator on the two mail channels, and it first cleans any separator out of the fields.
 * splitMessage cuts the received text at every separator. Speech-helper messages put their first
 * argument right after a keyword that ends in a colon, and parseHelperMessage separates them
 * again. Each parameterised case pins both the text on the wire and the parts the receiver gets.
 */
#include "common/ChannelMessage.h"

#include <gtest/gtest.h>

#include <ostream>

// Readable failure output.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace zolt {
namespace {

// A single-character string of the mail separator, used to write the expected mail texts.
const QString kSep20 = QString(QChar(kMailSeparator));

struct BuildCase {
    const char* name;
    long channel;
    QString keyword;
    QStringList fields;
    QString text;      // the text on the wire
    QStringList parts; // what the receiver splits it into
};

// Lets gtest show a case by its name instead of its raw bytes.
void PrintTo(const BuildCase& c, std::ostream* os) {
    *os << c.name;
}

class BuildAndSplit : public testing::TestWithParam<BuildCase> {};

TEST_P(BuildAndSplit, TextOnTheWireAndPartsAtTheReceiver) {
    const BuildCase& c = GetParam();
    const QString text = buildMessage(c.channel, c.keyword, c.fields);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(splitMessage(c.channel, text), c.parts);
}

// The cases show that on CRLF channels a CRLF pair inside a field becomes one blank and a lone CR
// or LF becomes one blank each. Mail channels keep line breaks but drop the mail separator from
// inside a field. A helper keyword with no argument still splits into the keyword and an empty
// part. Each case name also names its test.
INSTANTIATE_TEST_SUITE_P(
    Channels, BuildAndSplit,
    testing::Values(
        BuildCase{"KeywordAlone", kChannelProcessControl, "UNLOAD", {}, "UNLOAD", {"UNLOAD"}},
        BuildCase{"CallProgressFields",
                  kChannelCallProgress,
                  "LineStatus",
                  {"0", "1", "False"},
                  "LineStatus\r\n0\r\n1\r\nFalse",
                  {"LineStatus", "0", "1", "False"}},
        BuildCase{"EmptyFieldsKeepTheirPlace",
                  kChannelSpeech,
                  "TestTTSSay",
                  {"", "2", ""},
                  "TestTTSSay\r\n\r\n2\r\n",
                  {"TestTTSSay", "", "2", ""}},
        BuildCase{"CallerNameWithCrLfDoesNotShiftFields",
                  kChannelCallerId,
                  "Tapi_CID",
                  {"0", "Ann\r\nSmith", "5551234", "Ann", "", "True", "1", "False"},
                  "Tapi_CID\r\n0\r\nAnn Smith\r\n5551234\r\nAnn\r\n\r\nTrue\r\n1\r\nFalse",
                  {"Tapi_CID", "0", "Ann Smith", "5551234", "Ann", "", "True", "1", "False"}},
        BuildCase{"LoneCrAndLoneLfBecomeBlanks",
                  kChannelLineCommand,
                  "CallOut",
                  {"555\r12\n34\n\r9"},
                  "CallOut\r\n555 12 34  9",
                  {"CallOut", "555 12 34  9"}},
        BuildCase{"MailBodyKeepsLineBreaks",
                  kChannelMailRelay,
                  "SendMail",
                  {"a@b.example", "New call", "Line one\r\nLine two", "NOFILE"},
                  "SendMail" + kSep20 + "a@b.example" + kSep20 + "New call" + kSep20 +
                      "Line one\r\nLine two" + kSep20 + "NOFILE",
                  {"SendMail", "a@b.example", "New call", "Line one\r\nLine two", "NOFILE"}},
        BuildCase{"MailSeparatorInsideAFieldIsRemoved",
                  kChannelMailHelper,
                  "SENDMAIL",
                  {"a@b.example", "Sub" + kSep20 + "ject", "Body", "NOFILE"},
                  "SENDMAIL" + kSep20 + "a@b.example" + kSep20 + "Subject" + kSep20 + "Body" + kSep20 +
                      "NOFILE",
                  {"SENDMAIL", "a@b.example", "Subject", "Body", "NOFILE"}},
        BuildCase{"HelperRate", kChannelSpeechHelper, "SRT:", {"5"}, "SRT:5", {"SRT:", "5"}},
        BuildCase{"HelperSayWithExtraFields",
                  kChannelSpeechHelper,
                  "Say:",
                  {"Hello: two\r\nlines", "0", "-2", "1", "3"},
                  "Say:Hello: two lines\r\n0\r\n-2\r\n1\r\n3",
                  {"Say:", "Hello: two lines", "0", "-2", "1", "3"}},
        BuildCase{"HelperFiveCharacterKeyword",
                  kChannelSpeechHelper,
                  "GVCS:",
                  {"English", "German"},
                  "GVCS:English\r\nGerman",
                  {"GVCS:", "English", "German"}},
        BuildCase{"HelperKeywordWithoutArgument", kChannelSpeechHelper, "ENST:", {}, "ENST:", {"ENST:", ""}}),
    [](const testing::TestParamInfo<BuildCase>& testCase) { return std::string(testCase.param.name); });

TEST(ChannelMessage, ReceiverSplitsAtEverySeparator) {
    // A sender that did not clean its fields shifts them: the receiver sees
    // more parts than the keyword needs, never a merged field.
    EXPECT_EQ(splitMessage(kChannelSpeech, "Say\r\nfirst line\r\nsecond line"),
              (QStringList{"Say", "first line", "second line"}));
    EXPECT_EQ(splitMessage(kChannelMailRelay, "SendMail" + kSep20 + "a\r\nb"),
              (QStringList{"SendMail", "a\r\nb"}));
    // Empty text still gives one empty part, never an empty list.
    EXPECT_EQ(splitMessage(kChannelEndOfCall, ""), QStringList{""});
}

TEST(ChannelMessage, FieldCountCheck) {
    // Keyword plus two fields is three parts, so two fields are present and three are not.
    const QStringList idle = splitMessage(kChannelEndOfCall, "Tapi_Idle\r\n0\r\n2");
    EXPECT_TRUE(hasFields(idle, 2));
    EXPECT_FALSE(hasFields(idle, 3));
    EXPECT_TRUE(hasFields(splitMessage(kChannelProcessControl, "UNLOAD"), 0));
    EXPECT_FALSE(hasFields(splitMessage(kChannelLineCommand, "CallOut"), 1));
    // An empty list has no keyword, so it fails even with zero fields.
    EXPECT_FALSE(hasFields({}, 0));
}

TEST(ChannelMessage, HelperMessageParts) {
    struct Case {
        const char* name;
        QString text;
        QString keyword;
        QString argument;
        QStringList fields;
    };
    // The keyword runs up to and including the first colon, and the argument is the rest of the
    // first line. Later lines become fields. Text with no colon gives the whole first line as the
    // keyword and an empty argument.
    const Case cases[] = {
        {"Stop", "Stp:", "Stp:", "", {}},
        {"WaveFile", "SFS:/home/me/Greets/a.wav", "SFS:", "/home/me/Greets/a.wav", {}},
        {"SayFields", "Say:Hi\r\n1\r\n0\r\n2\r\n1", "Say:", "Hi", {"1", "0", "2", "1"}},
        {"VoiceList", "GVCS:A\r\nB\r\nC", "GVCS:", "A", {"B", "C"}},
        {"SpeakingEnded", "ENST:", "ENST:", "", {}},
        {"NoColon", "hello\r\nworld", "hello", "", {"world"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HelperMessage message = parseHelperMessage(c.text);
        EXPECT_EQ(message.keyword, c.keyword);
        EXPECT_EQ(message.argument, c.argument);
        EXPECT_EQ(message.fields, c.fields);
    }
    // Every line break in the argument, CRLF or bare LF, becomes a single blank.
    EXPECT_EQ(buildHelperMessage("STW:", "a\r\nb\nc"), "STW:a b c");
}

TEST(ChannelMessage, SeparatorPerChannel) {
    for (long channel : {kChannelProcessControl, kChannelSpeech, kChannelCallProgress, kChannelLineCommand,
                         kChannelCallerId, kChannelEndOfCall, kChannelSpeechHelper})
        EXPECT_EQ(messageSeparator(channel), "\r\n") << channel;
    EXPECT_EQ(messageSeparator(kChannelMailRelay), kSep20);
    EXPECT_EQ(messageSeparator(kChannelMailHelper), kSep20);
}

} // namespace
} // namespace zolt
