#include "platform/shell/Program.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace zolt::shell {

Result startProgram(const QStringList& args, bool /*showWindow*/, qint64* pid) {
    if (args.isEmpty() || args.first().trimmed().isEmpty()) {
        return Result::failure(ErrorCode::EmptyCommand, QStringLiteral("No program is given."));
    }
    for (const QString& arg : args) {
        if (arg.contains(QChar(0))) {
            // A NUL would silently cut the argument short.
            return Result::failure(
                ErrorCode::BadArgument,
                QStringLiteral("An argument for \"%1\" holds a NUL character.").arg(args.first()));
        }
    }
    const QString name = args.first();
    QString program;
    if (name.contains(QLatin1Char('/'))) {
        const QFileInfo info(name);
        if (!info.exists()) {
            return Result::failure(ErrorCode::ProgramNotFound,
                                   QStringLiteral("The program \"%1\" does not exist.").arg(name));
        }
        if (info.isDir() || !info.isExecutable()) {
            return Result::failure(ErrorCode::NotExecutable,
                                   QStringLiteral("\"%1\" is not an executable program.").arg(name));
        }
        program = info.absoluteFilePath();
    } else {
        program = QStandardPaths::findExecutable(name);
        if (program.isEmpty()) {
            return Result::failure(
                ErrorCode::ProgramNotFound,
                QStringLiteral("The program \"%1\" was not found in the search path.").arg(name));
        }
    }

    QProcess process;
    process.setProgram(program);
    process.setArguments(args.mid(1));
    process.setStandardInputFile(QProcess::nullDevice());
    qint64 started = 0;
    if (!process.startDetached(&started)) {
        return Result::failure(
            ErrorCode::StartFailed,
            QStringLiteral("\"%1\" could not be started: %2").arg(name, process.errorString()));
    }
    if (pid) {
        *pid = started;
    }
    return Result::success();
}

} // namespace zolt::shell
