// zoltmsg: sends a text to a channel, or prints what arrives on channels.

#include "platform/channel/uDi.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Exit codes: 0 for success, kExitFailure when attaching, sending, watching signals or writing
// output fails, and kExitUsage for a bad command line.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// How long `send` waits for slow listeners to take the text before it ends.
constexpr int kSendFlushMs = 30000;

// A socket pair used as a self-pipe. The signal handler writes a byte into end 0, and the event
// loop reads it from end 1, so the quit happens in normal code rather than inside the handler.
int signalPipe[2] = {-1, -1};

void printError(const QString& text) {
    const QByteArray bytes = QStringLiteral("zoltmsg: %1\n").arg(text).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// Prints the problem, if there is one, and then the usage text. It returns kExitUsage so callers
// can hand it straight back as the exit code.
int usage(const QString& problem) {
    if (!problem.isEmpty())
        printError(problem);
    std::fputs("usage: zoltmsg send CHANNEL TEXT\n"
               "       zoltmsg listen CHANNEL...\n"
               "TEXT understands \\r, \\n, \\xHH (\\x14 separates mail fields) and \\\\.\n"
               "listen prints one line per text: CHANNEL<TAB>TEXT, written the same way.\n",
               stderr);
    return kExitUsage;
}

// Accepts only 1 to 9 ASCII digits, so signs, blanks and anything above 999999999 are refused, and
// the value always fits in a long. For example, "007" gives 7.
std::optional<long> parseChannel(const QString& text) {
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    return text.toLong();
}

bool isHexDigit(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// Undoes escape, so a line printed by listen can be sent again unchanged. A trailing lone
// backslash, an unknown escape letter, or \x without two hex digits gives nullopt.
std::optional<QString> unescape(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (++i >= text.size())
            return std::nullopt;
        const QChar e = text.at(i);
        if (e == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
        } else if (e == QLatin1Char('r')) {
            out += QLatin1Char('\r');
        } else if (e == QLatin1Char('n')) {
            out += QLatin1Char('\n');
        } else if (e == QLatin1Char('x') && i + 2 < text.size() && isHexDigit(text.at(i + 1)) &&
                   isHexDigit(text.at(i + 2))) {
            // Two hex digits give a code below 0x100, so only characters up to that code can be
            // written as \xHH.
            out += QChar(char16_t(text.mid(i + 1, 2).toUInt(nullptr, 16)));
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// Control characters and the backslash written as escapes, so one text is
// always one line.
QString escape(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

int sendText(const QStringList& args) {
    if (args.size() != 2)
        return usage(QStringLiteral("send takes a channel and a text"));
    const std::optional<long> channel = parseChannel(args.at(0));
    if (!channel)
        return usage(QStringLiteral("%1 is not a channel number").arg(args.at(0)));
    const std::optional<QString> text = unescape(args.at(1));
    if (!text)
        return usage(QStringLiteral("the text holds a broken escape"));

    zolt::uDi control;
    if (!control.Connect(*channel)) {
        printError(QStringLiteral("cannot attach to channel %1: %2").arg(*channel).arg(control.errorText()));
        return kExitFailure;
    }
    if (!control.Send(*text)) {
        printError(QStringLiteral("cannot send on channel %1: %2").arg(*channel).arg(control.errorText()));
        return kExitFailure;
    }
    // A listener that takes too long is reported, but the exit code stays 0 because the text was
    // already sent.
    if (!control.flush(kSendFlushMs))
        printError(
            QStringLiteral("a listener on channel %1 did not take the whole text in time").arg(*channel));
    return 0;
}

// Does one write to the nonblocking socket and restores errno, so the interrupted code sees its
// own value. If the socket is full the byte is lost, but a byte already waiting still wakes the
// loop.
void onSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(signalPipe[0], &byte, 1);
    errno = saved;
}

bool installSignalHandlers() {
    // Nonblocking, so the handler can never stall and the draining loop ends once the socket is
    // empty; SOCK_CLOEXEC keeps both ends out of child programs.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal carry on instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

int listen(QCoreApplication& app, const QStringList& args) {
    if (args.isEmpty())
        return usage(QStringLiteral("listen takes one channel or more"));
    std::vector<long> channels;
    for (const QString& arg : args) {
        const std::optional<long> channel = parseChannel(arg);
        if (!channel)
            return usage(QStringLiteral("%1 is not a channel number").arg(arg));
        // A channel named twice is listened on once, so each text is printed once.
        if (std::find(channels.begin(), channels.end(), *channel) == channels.end())
            channels.push_back(*channel);
    }
    if (!installSignalHandlers()) {
        printError(QStringLiteral("cannot watch for signals"));
        return kExitFailure;
    }
    QSocketNotifier signalNotifier(signalPipe[1], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [&app] {
        char byte;
        // Reads until the nonblocking socket is empty, so several signals that arrive together
        // cause a single quit.
        while (::read(signalPipe[1], &byte, 1) > 0) {
        }
        app.quit();
    });

    // Holds each connection until exec returns. If one attach fails, listen returns at once and
    // the connections made so far are destroyed with the vector.
    std::vector<std::unique_ptr<zolt::uDi>> controls;
    QStringList names;
    for (const long channel : channels) {
        auto control = std::make_unique<zolt::uDi>();
        if (!control->Connect(channel)) {
            printError(
                QStringLiteral("cannot listen on channel %1: %2").arg(channel).arg(control->errorText()));
            return kExitFailure;
        }
        QObject::connect(
            control.get(), &zolt::uDi::MessageArrived, &app, [&app, channel](const QString& text) {
                const QByteArray line =
                    (QString::number(channel) + QLatin1Char('\t') + escape(text)).toUtf8() + '\n';
                // A failed write or flush means stdout is closed. Because SIGPIPE is ignored, this
                // shows up as an error here and the loop ends with kExitFailure.
                if (std::fwrite(line.constData(), 1, size_t(line.size()), stdout) != size_t(line.size()) ||
                    std::fflush(stdout) != 0)
                    app.exit(kExitFailure); // nobody reads our output any more
            });
        controls.push_back(std::move(control));
        names << QString::number(channel);
    }
    // The banner goes to stderr, so stdout carries only the CHANNEL<TAB>TEXT lines.
    printError(QStringLiteral("listening on %1").arg(names.join(QLatin1Char(' '))));
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    // Ignoring SIGPIPE makes a write to a closed reader return an error instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    // Drops the program name, so the first entry is the command.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage({});
    const QString command = args.takeFirst();
    if (command == QLatin1String("send"))
        return sendText(args);
    if (command == QLatin1String("listen"))
        return listen(app, args);
    // Asking for help prints the usage but counts as success.
    if (command == QLatin1String("-h") || command == QLatin1String("--help")) {
        usage({});
        return 0;
    }
    return usage(QStringLiteral("unknown command %1").arg(command));
}
