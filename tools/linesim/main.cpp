// linesim: the far end of a simulated telephone line.
#include "AudioFiles.h"
#include "FarEnd.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace Exit = zolt::linesim::Exit;
using zolt::linesim::Options;

namespace {

const char* const kUsage =
    "usage:\n"
    "  linesim call [--from NUMBER] [--name NAME] [--rings N] [--ring-ms MS] [--say FILE.wav]\n"
    "               [--say-at-answer] [--digits DIGITS] [--digit-ms MS] [--key-ms MS] [--hangup-ms MS]\n"
    "               [--capture OUT.wav] [--line N] [--compact-modem]\n"
    "  linesim answer [--after-rings N | --no-answer | --refuse] [--ring-ms MS] [--wait-ms MS]\n"
    "                 [--say FILE.wav] [--digits DIGITS] [--digit-ms MS] [--key-ms MS] [--hangup-ms MS]\n"
    "                 [--capture OUT.wav] [--line N]\n";

// The problem goes first, then the full usage text, all on stderr.
int usage(const QString& problem) {
    std::fprintf(stderr, "linesim: %s\n%s", qPrintable(problem), kUsage);
    return Exit::Usage;
}

// An option that is not given leaves the value as it was, so the defaults set in Options stay; the
// bounds are inclusive, and text that is not a whole number, such as "12x", fails like a value out
// of range.
bool readNumber(const QCommandLineParser& parser, const QString& name, int min, int max, int* value,
                QString* problem) {
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const int number = parser.value(name).toInt(&ok);
    if (!ok || number < min || number > max) {
        *problem = QStringLiteral("--%1 wants a whole number from %2 to %3").arg(name).arg(min).arg(max);
        return false;
    }
    *value = number;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A far end that vanishes must not take this program with it.
    std::signal(SIGPIPE, SIG_IGN);

    QCommandLineParser parser;
    // With this mode "-say" is read the same as "--say".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Registers an option that takes one value, named after valueName in the help.
    const auto valueOption = [&](const char* name, const char* help, const char* valueName) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help),
                                            QString::fromLatin1(valueName)));
    };
    valueOption("from", "caller number (without it the call carries no caller ID)", "NUMBER");
    valueOption("name", "caller name", "NAME");
    valueOption("rings", "rings before hanging up unanswered (10)", "N");
    valueOption("ring-ms", "ring period (6000)", "MS");
    valueOption("say",
                "wave file talked into the line: once the greeting and its beep have ended (call), "
                "once answered (answer)",
                "FILE");
    valueOption("digits", "touch-tone keys sent once answered (',' pauses one second)", "DIGITS");
    valueOption("digit-ms", "when the keys start, after the answer (default: after --say)", "MS");
    valueOption("key-ms", "each key's tone and the pause after it (100; under 10, two keys share a frame)",
                "MS");
    valueOption("hangup-ms", "hang up this long after the answer", "MS");
    valueOption("capture", "record what the line plays (8 kHz mono 16-bit wave)", "FILE");
    valueOption("line", "simulated line number (1)", "N");
    valueOption("after-rings", "answer an outgoing call after N rings (1)", "N");
    valueOption("wait-ms", "give up when no outgoing call comes within MS", "MS");
    parser.addOption(
        QCommandLineOption(QStringLiteral("refuse"), QStringLiteral("refuse the outgoing call")));
    parser.addOption(
        QCommandLineOption(QStringLiteral("no-answer"), QStringLiteral("let the outgoing call ring")));
    parser.addOption(
        QCommandLineOption(QStringLiteral("say-at-answer"),
                           QStringLiteral("call: talk the --say file as soon as the call is answered, "
                                          "over the greeting")));
    parser.addOption(QCommandLineOption(QStringLiteral("compact-modem"),
                                        QStringLiteral("modem lines as NMBR=... instead of NMBR = ...")));
    parser.addPositionalArgument(QStringLiteral("mode"), QStringLiteral("call or answer"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("print this usage and exit"));
    parser.addOption(help);
    if (!parser.parse(app.arguments()))
        return usage(parser.errorText());
    // Qt's help begins with its own usage line; everything before "Options:" is replaced by
    // kUsage, and the whole text is printed if that heading is missing.
    if (parser.isSet(help)) {
        // The usage lines, then what each option means.
        const QString text = parser.helpText();
        const qsizetype options = text.indexOf(QStringLiteral("Options:"));
        std::printf("%s\n%s", kUsage, qPrintable(options < 0 ? text : text.mid(options)));
        return Exit::Done;
    }
    const QStringList positional = parser.positionalArguments();
    // Exactly one positional argument, the mode, is accepted.
    if (positional.size() != 1)
        return usage(QStringLiteral("say call or answer"));

    Options options;
    if (positional[0] == QLatin1String("call"))
        options.mode = Options::Mode::Call;
    else if (positional[0] == QLatin1String("answer"))
        options.mode = Options::Mode::Answer;
    else
        return usage(QStringLiteral("unknown mode %1").arg(positional[0]));

    QString problem;
    // The checks stop at the first bad option, so only that option's message is shown.
    if (!readNumber(parser, QStringLiteral("rings"), 1, 1000, &options.rings, &problem) ||
        !readNumber(parser, QStringLiteral("ring-ms"), 10, 600000, &options.ringMs, &problem) ||
        !readNumber(parser, QStringLiteral("digit-ms"), 0, 3600000, &options.digitMs, &problem) ||
        !readNumber(parser, QStringLiteral("key-ms"), 1, 1000, &options.keyMs, &problem) ||
        !readNumber(parser, QStringLiteral("hangup-ms"), 0, 86400000, &options.hangupMs, &problem) ||
        !readNumber(parser, QStringLiteral("line"), 1, 8, &options.line, &problem) ||
        !readNumber(parser, QStringLiteral("after-rings"), 0, 1000, &options.afterRings, &problem) ||
        !readNumber(parser, QStringLiteral("wait-ms"), 0, 86400000, &options.waitMs, &problem))
        return usage(problem);
    // Only a given --from is stored, leaving the Options default otherwise, whereas --name always
    // takes the parser value, which is empty when unset.
    if (parser.isSet(QStringLiteral("from")))
        options.from = parser.value(QStringLiteral("from"));
    options.name = parser.value(QStringLiteral("name"));
    options.refuse = parser.isSet(QStringLiteral("refuse"));
    options.noAnswer = parser.isSet(QStringLiteral("no-answer"));
    options.compactModem = parser.isSet(QStringLiteral("compact-modem"));
    options.sayAtAnswer = parser.isSet(QStringLiteral("say-at-answer"));
    if (options.sayAtAnswer && options.mode != Options::Mode::Call)
        return usage(QStringLiteral("--say-at-answer is for call: answer talks as soon as it answers"));
    // Refusing and letting the call ring are two different ends for the same call, so both cannot
    // be asked for.
    if (options.refuse && options.noAnswer)
        return usage(QStringLiteral("--refuse and --no-answer exclude each other"));
    options.digits = parser.value(QStringLiteral("digits"));
    // Every key is checked against the allowed set; an empty --digits passes and sends nothing.
    for (const QChar key : options.digits) {
        if (!QStringLiteral("0123456789*#ABCD,").contains(key))
            return usage(QStringLiteral("--digits takes 0-9, *, #, A-D and ','"));
    }
    options.capture = parser.value(QStringLiteral("capture"));
    if (parser.isSet(QStringLiteral("say"))) {
        QString error;
        const auto samples = zolt::linesim::readLineAudio(parser.value(QStringLiteral("say")), &error);
        // A wave file that cannot be read ends the program with the usage exit code, but prints
        // only the reader's error.
        if (!samples) {
            std::fprintf(stderr, "linesim: %s\n", qPrintable(error));
            return Exit::Usage;
        }
        options.say = *samples;
    }

    // The options are moved into FarEnd, which owns them from here on.
    zolt::linesim::FarEnd farEnd(std::move(options));
    // The call starts inside the event loop, so it can end the loop at any step.
    QTimer::singleShot(0, &farEnd, &zolt::linesim::FarEnd::start);
    // The exit status is whatever the event loop is ended with.
    return app.exec();
}
