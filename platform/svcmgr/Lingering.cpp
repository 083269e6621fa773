/*
 * Asks and switches logind's lingering for the current user by running loginctl, either blocking
 * through runProgram or, for the question, with arguments and a parser shared with LingerQuery.
 */
#include "platform/svcmgr/Lingering.h"

#include "platform/svcmgr/UserServiceControl.h"

#include <pwd.h>
#include <unistd.h>

namespace zolt::svcmgr {

namespace {

// Empty until setLoginctlProgram sets it; passed to seamProgram as the first choice.
QString gProgram;

} // namespace

QString loginctlProgram() {
    return seamProgram(gProgram, "ZOLT_LOGINCTL", QStringLiteral("loginctl"));
}

void setLoginctlProgram(const QString& path) {
    gProgram = path;
}

QString currentUserName() {
    // Without a password entry for the real user id, $USER gives the name.
    if (const passwd* entry = ::getpwuid(::getuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

QStringList lingerStateArguments() {
    return {QStringLiteral("show-user"), currentUserName(), QStringLiteral("--property=Linger")};
}

Linger parseLingerState(const ProgramRun& run, QString* error) {
    if (run.ok()) {
        // Only the exact trimmed lines "Linger=yes" and "Linger=no" are read; any other output
        // falls through to Unknown.
        const QString value = run.out.trimmed();
        if (value == QStringLiteral("Linger=yes"))
            return Linger::On;
        if (value == QStringLiteral("Linger=no"))
            return Linger::Off;
    } else if (run.finished && run.err.contains(QStringLiteral("not logged in or lingering"))) {
        // logind knows only users with a session or lingering.
        return Linger::Off;
    }
    if (error)
        *error = run.err.isEmpty() ? QStringLiteral("loginctl gave no answer") : run.err;
    return Linger::Unknown;
}

Linger lingerState(QString* error) {
    return parseLingerState(runProgram(loginctlProgram(), lingerStateArguments()), error);
}

bool setLinger(bool on, QString* error) {
    const ProgramRun run = runProgram(
        loginctlProgram(),
        {on ? QStringLiteral("enable-linger") : QStringLiteral("disable-linger"), currentUserName()});
    if (run.ok())
        return true;
    // A refusal without text on stderr is told by its exit status, e.g. "loginctl ended with
    // status 1".
    if (error)
        *error =
            run.err.isEmpty() ? QStringLiteral("loginctl ended with status %1").arg(run.exitCode) : run.err;
    return false;
}

} // namespace zolt::svcmgr
