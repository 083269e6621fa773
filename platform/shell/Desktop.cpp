/*
 * Hands files and links to the desktop's programs. openDocument and the synchronous openLink call
 * Qt's desktop services directly. The callback form of openLink runs the same checkLink test, then
 * starts xdg-open as a child process and reports whichever comes first: the process ending, the
 * process failing to start, or the wait running out.
 */
#include "platform/shell/Desktop.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace zolt::shell {

namespace {

// Only a QGuiApplication or a subclass reaches the desktop; with no application object, the cast
// of null also gives false.
bool haveDesktop() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// A link fit to hand to a program, or why not.
Result checkLink(const QString& url, QUrl& link) {
    link = QUrl(url.trimmed(), QUrl::StrictMode);
    if (url.trimmed().isEmpty() || !link.isValid() || link.isRelative()) {
        return Result::failure(ErrorCode::BadLink, QStringLiteral("\"%1\" is not a valid link.").arg(url));
    }
    if (!haveDesktop()) {
        return Result::failure(ErrorCode::NoDesktop,
                               QStringLiteral("\"%1\" cannot be opened without a desktop session.").arg(url));
    }
    return Result::success();
}

} // namespace

Result openDocument(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        return Result::failure(ErrorCode::FileMissing,
                               QStringLiteral("The file \"%1\" does not exist.").arg(path));
    }
    if (!haveDesktop()) {
        return Result::failure(
            ErrorCode::NoDesktop,
            QStringLiteral("\"%1\" cannot be opened without a desktop session.").arg(path));
    }
    // The path is made absolute first, so a relative path resolves against the current directory
    // before it becomes a file URL.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()))) {
        return Result::failure(ErrorCode::OpenFailed,
                               QStringLiteral("No program could open \"%1\".").arg(path));
    }
    return Result::success();
}

Result openLink(const QString& url) {
    QUrl link;
    if (const Result checked = checkLink(url, link); !checked.ok())
        return checked;
    if (!QDesktopServices::openUrl(link)) {
        return Result::failure(ErrorCode::OpenFailed,
                               QStringLiteral("No program could open \"%1\".").arg(url));
    }
    return Result::success();
}

void openLink(const QString& url, LinkOpened done, int waitMs) {
    QUrl link;
    if (const Result checked = checkLink(url, link); !checked.ok())
        return done(checked);
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return done(openLink(url));

    // Lives until the opener ends, also when that is after the answer.
    auto* process = new QProcess(QCoreApplication::instance());
    // The timer is the process's child, so deleting the process also deletes the timer and stops
    // its timeout.
    auto* patience = new QTimer(process);
    patience->setSingleShot(true);
    patience->setInterval(waitMs);
    // done is shared by the three handlers below and runs at most once. The first answer wins; a
    // finish that arrives after the timeout only deletes the process.
    auto pending = std::make_shared<LinkOpened>(std::move(done));
    const auto answer = [pending](const Result& result) {
        if (!*pending)
            return;
        // The callback is moved out and the slot cleared before the call. A moved-from
        // std::function is not guaranteed empty, and clearing first keeps a call from inside tell
        // from answering twice.
        const LinkOpened tell = std::move(*pending);
        *pending = nullptr;
        tell(result);
    };
    const QString shown = link.toString();
    QObject::connect(
        process, &QProcess::finished, process,
        [process, answer, shown](int code, QProcess::ExitStatus status) {
            if (status != QProcess::NormalExit) {
                answer(
                    Result::failure(ErrorCode::OpenFailed,
                                    QStringLiteral("xdg-open broke off while opening \"%1\".").arg(shown)));
            } else if (code != 0) {
                answer(Result::failure(
                    ErrorCode::OpenFailed,
                    QStringLiteral("xdg-open could not open \"%1\" (exit status %2).").arg(shown).arg(code)));
            } else {
                answer(Result::success());
            }
            process->deleteLater();
        });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, answer, opener](QProcess::ProcessError error) {
                         // Other errors, such as a crash, also end in finished, which answers
                         // them. A process that never started emits no finished, so it is deleted
                         // here.
                         if (error != QProcess::FailedToStart)
                             return;
                         answer(Result::failure(
                             ErrorCode::OpenFailed,
                             QStringLiteral("%1 cannot be started: %2").arg(opener, process->errorString())));
                         process->deleteLater();
                     });
    QObject::connect(patience, &QTimer::timeout, process, [answer] { answer(Result::success()); });
    process->setProgram(opener);
    // The opener receives the percent-encoded form, while the messages show the readable form held
    // in shown.
    process->setArguments({link.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    patience->start();
    process->start();
}

} // namespace zolt::shell
