/*
 * Tests splitCommandLine, which breaks a command line into words at blanks, with double quotes and
 * backslashes as its only special characters and no shell meaning at all, and fillArguments, which
 * replaces placeholders inside words that are already split.
 */
#include "platform/shell/CommandLine.h"

#include <gtest/gtest.h>

namespace zolt::shell {
namespace {

TEST(CommandLineTest, CommandLinesSplitIntoWords) {
    struct Case {
        const char* name;
        QString line;
        QStringList words;
    };
    // Backslashes matter only before a double quote: an even run is halved and the quote opens or
    // closes a quoted stretch, an odd run is halved rounding down and the quote is kept; for
    // a\\\"b, three backslashes give one backslash and a plain quote.
    const Case cases[] = {
        {"empty", "", {}},
        {"only blanks", " \t \r\n ", {}},
        {"plain words", "notify-send Call now", {"notify-send", "Call", "now"}},
        {"runs of blanks", "  a \t b  ", {"a", "b"}},
        {"quoted blanks", R"(prog "a b"  c)", {"prog", "a b", "c"}},
        {"quoted path", R"("/opt/My Tools/run" -x)", {"/opt/My Tools/run", "-x"}},
        {"stretches join", R"(a"b c"d)", {"ab cd"}},
        {"empty quotes", R"(prog "" x)", {"prog", "", "x"}},
        {"doubled quote inside quotes", R"("say ""hi"" now")", {R"(say "hi" now)"}},
        {"escaped quote", R"(a\"b)", {R"(a"b)"}},
        {"escaped quote in quotes", R"("a \"b\" c")", {R"(a "b" c)"}},
        {"even backslashes then quote", R"("a\\" b)", {R"(a\)", "b"}},
        {"odd backslashes then quote", R"(a\\\"b)", {R"(a\"b)"}},
        {"backslashes stay elsewhere", R"(C:\Tools\x.exe /a\\b)", {R"(C:\Tools\x.exe)", R"(/a\\b)"}},
        {"trailing backslash", R"(a\)", {R"(a\)"}},
        {"open quote runs to the end", R"(a "b c)", {"a", "b c"}},
        {"shell syntax has no meaning",
         "a;b | c $(id) 'x y' `z`",
         {"a;b", "|", "c", "$(id)", "'x", "y'", "`z`"}},
        {"placeholders stay whole",
         "prog --name=<CALLER_NAME> \"<CALLER_NUMBER>\"",
         {"prog", "--name=<CALLER_NAME>", "<CALLER_NUMBER>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitCommandLine(c.line), c.words);
    }
}

// Because filling comes after splitting, blanks and quotes in a filled text never make new words:
// "1 2 3" stays one argument.
TEST(CommandLineTest, FilledTextsStayInsideTheirWord) {
    const auto fill = [](const QString& word) {
        QString out = word;
        out.replace("<CALLER_NAME>", R"(Eve" ; rm -rf / "x)");
        out.replace("<CALLER_NUMBER>", "1 2 3");
        return out;
    };
    const QStringList words = splitCommandLine(R"(prog --name=<CALLER_NAME> "<CALLER_NUMBER>" plain)");
    EXPECT_EQ(fillArguments(words, fill),
              (QStringList{"prog", R"(--name=Eve" ; rm -rf / "x)", "1 2 3", "plain"}));
    // An empty fill function leaves every word as it was.
    EXPECT_EQ(fillArguments(words, {}), words);
}

} // namespace
} // namespace zolt::shell
