/*
 * Splits a configured command line into argument words without a shell, then fills placeholders
 * word by word, so filled-in text never changes how many words there are.
 */
#include "platform/shell/CommandLine.h"

namespace zolt::shell {

namespace {

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\n');
}

} // namespace

QStringList splitCommandLine(const QString& commandLine) {
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    const qsizetype size = commandLine.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = commandLine.at(i);
        // A run of backslashes is measured whole because its meaning depends on what follows it;
        // for example x\\"y z" has two backslashes before the quote, giving one backslash and an
        // opening quote, so the word is x\y z.
        if (c == QLatin1Char('\\')) {
            qsizetype run = 0;
            while (i + run < size && commandLine.at(i + run) == QLatin1Char('\\')) {
                ++run;
            }
            inWord = true;
            if (i + run < size && commandLine.at(i + run) == QLatin1Char('"')) {
                word += QString(run / 2, QLatin1Char('\\'));
                if (run % 2 == 1) {
                    word += QLatin1Char('"');
                    i += run + 1;
                } else {
                    i += run; // the quote is read next
                }
            } else {
                word += QString(run, QLatin1Char('\\'));
                i += run;
            }
        } else if (c == QLatin1Char('"')) {
            inWord = true;
            // A doubled quote is literal only inside quotes; outside, the two quotes open and
            // close an empty stretch, and since inWord is already set, "" alone still yields an
            // empty word.
            if (quoted && i + 1 < size && commandLine.at(i + 1) == QLatin1Char('"')) {
                word += QLatin1Char('"');
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
        } else if (isBlank(c) && !quoted) {
            if (inWord) {
                words.append(word);
                word.clear();
                inWord = false;
            }
            ++i;
        } else {
            word += c;
            inWord = true;
            ++i;
        }
    }
    if (inWord) {
        words.append(word);
    }
    return words;
}

// A null fill returns the words unchanged; the result always has one entry per input word.
QStringList fillArguments(const QStringList& words, const std::function<QString(const QString&)>& fill) {
    QStringList filled;
    filled.reserve(words.size());
    for (const QString& word : words) {
        filled.append(fill ? fill(word) : word);
    }
    return filled;
}

} // namespace zolt::shell
