/*
 * Manages a user-level systemd unit by running systemctl --user synchronously and in a time bound,
 * reading the unit's state from a show query through parseUnitStatus. ownership compares the
 * installation folder recorded in the unit file with this object's folder, so a same-named unit of
 * another folder counts as not installed. failure turns a failed run into a UnitError. install
 * writes, reloads and enables the unit, undoing earlier steps when a later one fails, and remove
 * reverses this. error_, other_ and lingerRefusal_ keep text about the last failing step.
 */
#include "platform/svcmgr/UserServiceControl.h"

#include "platform/svcmgr/Lingering.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

namespace zolt::svcmgr {

namespace {

// Set through setSystemctlProgram; while it is empty, systemctlProgram falls back to the
// environment variable or the PATH name.
QString gProgram;

const QString kUser = QStringLiteral("--user");

// Two folders match when their canonical paths agree; a path that does not exist has no canonical
// form and is compared as a cleaned absolute path, e.g. "/opt/x/" and "/opt/x" both become
// "/opt/x". An empty path on either side never matches.
bool sameFolder(const QString& a, const QString& b) {
    const auto normal = [](const QString& path) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(QDir(path).absolutePath()) : canonical;
    };
    return !a.isEmpty() && !b.isEmpty() && normal(a) == normal(b);
}

// A missing or unreadable file reads as an empty string instead of failing.
QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

bool isLoaded(const UnitStatus& status) {
    return status.readable && status.loadState == QStringLiteral("loaded");
}

// deactivating, inactive and failed count as not running, so start accepts these states and stop
// refuses them.
bool isRunningOrStarting(const QString& activeState) {
    return activeState == QStringLiteral("active") || activeState == QStringLiteral("activating") ||
           activeState == QStringLiteral("reloading");
}

} // namespace

QString seamProgram(const QString& chosen, const char* variable, const QString& name) {
    if (!chosen.isEmpty())
        return chosen;
    const QString fromEnvironment = qEnvironmentVariable(variable);
    return fromEnvironment.isEmpty() ? name : fromEnvironment;
}

QString systemctlProgram() {
    return seamProgram(gProgram, "ZOLT_SYSTEMCTL", QStringLiteral("systemctl"));
}

void setSystemctlProgram(const QString& path) {
    gProgram = path;
}

QString userUnitFolder() {
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules require, and the home
    // default is used.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/systemd/user");
}

ProgramRun runProgram(const QString& program, const QStringList& arguments, int timeoutMs) {
    ProgramRun run;
    QProcess process;
    // Separate channels keep stderr out of out, so the show parsers see only stdout.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    // The start wait is fixed at 5000 ms, apart from timeoutMs; a program that cannot start leaves
    // started false, which failure maps to ManagerUnreachable.
    if (!process.waitForStarted(5000)) {
        run.err = process.errorString();
        return run;
    }
    run.started = true;
    process.closeWriteChannel();
    // On timeout the child is killed and given one more second to exit; finished stays false, so
    // ok() is false.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        run.err = QStringLiteral("%1 did not answer in time").arg(QFileInfo(program).fileName());
        return run;
    }
    // A crash leaves finished false even though exitCode holds a value, so ok() still fails.
    run.finished = process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return run;
}

SystemctlRun runSystemctl(const QStringList& arguments, int timeoutMs) {
    return runProgram(systemctlProgram(), arguments, timeoutMs);
}

QStringList unitStatusArguments(const QString& unitName) {
    return {kUser,
            QStringLiteral("show"),
            unitName,
            QStringLiteral("--property=LoadState"),
            QStringLiteral("--property=ActiveState"),
            QStringLiteral("--property=FragmentPath")};
}

// Reads KEY=value lines split at the first '=', e.g. "ActiveState=active" sets activeState to
// "active"; lines without '=' and unknown keys are skipped. A run that is not ok() gives readable
// false and empty fields.
UnitStatus parseUnitStatus(const ProgramRun& run) {
    UnitStatus status;
    if (!run.ok())
        return status;
    status.readable = true;
    for (const QString& line : run.out.split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QStringLiteral("LoadState"))
            status.loadState = value;
        else if (key == QStringLiteral("ActiveState"))
            status.activeState = value;
        else if (key == QStringLiteral("FragmentPath"))
            status.fragmentPath = value;
    }
    return status;
}

UserServiceControl::UserServiceControl(QString installationFolder, QString unitName)
    : folder_(std::move(installationFolder)), unit_(std::move(unitName)) {
    // "/opt/app/" becomes "/opt/app", while the root "/" keeps its single character.
    while (folder_.size() > 1 && folder_.endsWith(QLatin1Char('/')))
        folder_.chop(1);
}

QString UserServiceControl::unitFilePath() const {
    return userUnitFolder() + QLatin1Char('/') + unit_;
}

// Reachable means show without a unit answered with a line starting "Version=".
bool UserServiceControl::managerReachable() const {
    const SystemctlRun run =
        runSystemctl({kUser, QStringLiteral("show"), QStringLiteral("--property=Version")});
    return run.ok() && run.out.startsWith(QStringLiteral("Version="));
}

UnitStatus UserServiceControl::status() const {
    const SystemctlRun run = runSystemctl(unitStatusArguments(unit_));
    if (!run.ok())
        error_ = run.err;
    return parseUnitStatus(run);
}

// Whose unit this is: the installation folder it hands to the service decides.
UserServiceControl::Ownership UserServiceControl::ownership(const UnitStatus& status) const {
    // The manager's FragmentPath wins; when it is empty, the expected file under userUnitFolder is
    // tried, so a written but unloaded unit can still be ours.
    QString file = status.fragmentPath;
    if (file.isEmpty() && QFileInfo::exists(unitFilePath()))
        file = unitFilePath();
    if (file.isEmpty())
        return Ownership::None;
    const QString owner = unitInstallationFolder(readText(file));
    if (sameFolder(owner, folder_))
        return Ownership::Ours;
    // other_ gets the owning folder, or the unit file itself when the file names no folder.
    other_ = owner.isEmpty() ? file : owner;
    return Ownership::Other;
}

UnitError UserServiceControl::installedFor(UnitStatus* status) const {
    *status = this->status();
    return checkInstalled(*status);
}

UnitError UserServiceControl::checkInstalled(const UnitStatus& status, QString* activeState) const {
    UnitError error = UnitError::None;
    // An unreadable status is ManagerUnreachable before load and ownership are checked; a loaded
    // unit of another folder reads as NotFound here.
    if (!status.readable)
        error = UnitError::ManagerUnreachable;
    else if (!isLoaded(status) || ownership(status) != Ownership::Ours)
        error = UnitError::NotFound;
    if (activeState)
        *activeState = error == UnitError::None ? status.activeState : QString();
    return error;
}

UnitError UserServiceControl::checkInstalled(QString* activeState) const {
    return checkInstalled(this->status(), activeState);
}

QString UserServiceControl::activeState() const {
    UnitStatus status;
    return installedFor(&status) == UnitError::None ? status.activeState : QString();
}

UnitError UserServiceControl::failure(const SystemctlRun& run) const {
    // Checked in this order: not started, access, bus connection, not found. Exit code 4 is taken
    // as AccessDenied and 5 as NotFound; e.g. exit 1 with "Failed to connect to bus" passes the
    // access tests and gives ManagerUnreachable.
    error_ = run.err;
    if (!run.started)
        return UnitError::ManagerUnreachable;
    const QString said = run.err.toLower();
    if (run.exitCode == 4 || said.contains(QStringLiteral("access denied")) ||
        said.contains(QStringLiteral("authentication required")) ||
        said.contains(QStringLiteral("permission")))
        return UnitError::AccessDenied;
    if (said.contains(QStringLiteral("failed to connect to bus")) ||
        said.contains(QStringLiteral("no medium")))
        return UnitError::ManagerUnreachable;
    if (run.exitCode == 5 || said.contains(QStringLiteral("not found")) ||
        said.contains(QStringLiteral("not loaded")))
        return UnitError::NotFound;
    return UnitError::Failed;
}

UnitError UserServiceControl::install(const QString& description,
                                      const std::optional<LingerReading>& linger) {
    const UnitStatus current = status();
    if (!current.readable)
        return UnitError::ManagerUnreachable;
    const Ownership owner = ownership(current);
    // Another folder's unit is refused before anything is written, so its file is never
    // overwritten.
    if (owner == Ownership::Other)
        return UnitError::OtherInstallation;
    // An owned file that is not loaded falls through and is written again.
    if (owner == Ownership::Ours && isLoaded(current))
        return UnitError::Exists;

    if (!QDir().mkpath(userUnitFolder())) {
        error_ = QStringLiteral("cannot make %1").arg(userUnitFolder());
        return UnitError::AccessDenied;
    }
    // Lingering first: the unit notes whether it switched it on, so that its
    // removal leaves the switch as the owner had it.
    lingerRefusal_.clear();
    bool lingerSwitchedOn = false;
    // A reading passed in supplies the state and error text; otherwise lingerState is asked and
    // fills why.
    QString why = linger ? linger->error : QString();
    switch (linger ? linger->linger : lingerState(&why)) {
    case Linger::On:
        break;
    case Linger::Off:
        // Only Off is switched; a refusal still installs the unit and keeps the reason in
        // lingerRefusal_.
        lingerSwitchedOn = setLinger(true, &why);
        if (!lingerSwitchedOn)
            lingerRefusal_ = why;
        break;
    case Linger::Unknown:
        lingerRefusal_ = why;
        break;
    }
    // Every failure after this point calls it, so lingering switched on here is switched off
    // again.
    const auto undoLinger = [lingerSwitchedOn] {
        if (lingerSwitchedOn)
            setLinger(false);
    };

    // QSaveFile replaces the unit file only on commit, so a failed write leaves any earlier file
    // as it was.
    QSaveFile file(unitFilePath());
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(serviceUnitText(folder_, description, lingerSwitchedOn).toUtf8()) < 0 || !file.commit()) {
        error_ = file.errorString();
        undoLinger();
        return file.error() == QFileDevice::PermissionsError ? UnitError::AccessDenied : UnitError::Failed;
    }
    // enable runs only after a successful reload, so run holds whichever step failed first.
    SystemctlRun run = runSystemctl({kUser, QStringLiteral("daemon-reload")});
    if (run.ok())
        run = runSystemctl({kUser, QStringLiteral("enable"), unit_});
    if (!run.ok()) {
        // Nothing half-installed stays behind.
        const UnitError error = failure(run);
        QFile::remove(unitFilePath());
        runSystemctl({kUser, QStringLiteral("daemon-reload")});
        undoLinger();
        return error;
    }
    return UnitError::None;
}

UnitError UserServiceControl::remove() {
    UnitStatus current;
    // Removal goes on only for a loaded unit of this folder.
    if (const UnitError error = installedFor(&current); error != UnitError::None)
        return error;
    // The stop request neither waits nor is checked; only a failed disable stops removal.
    runSystemctl({kUser, QStringLiteral("stop"), QStringLiteral("--no-block"), unit_});
    SystemctlRun run = runSystemctl({kUser, QStringLiteral("disable"), unit_});
    if (!run.ok())
        return failure(run);
    const QString file = current.fragmentPath.isEmpty() ? unitFilePath() : current.fragmentPath;
    // The linger flag is read before the file is deleted, after which it could not be read.
    const bool lingerSwitchedOn = unitSwitchedLingerOn(readText(file));
    // A file already gone is no error; only one that exists and cannot be removed is.
    if (QFileInfo::exists(file) && !QFile::remove(file)) {
        error_ = QStringLiteral("cannot remove %1").arg(file);
        return UnitError::AccessDenied;
    }
    if (lingerSwitchedOn)
        setLinger(false);
    lingerRefusal_.clear();
    run = runSystemctl({kUser, QStringLiteral("daemon-reload")});
    if (!run.ok())
        return failure(run);
    runSystemctl({kUser, QStringLiteral("reset-failed"), unit_});
    return UnitError::None;
}

UnitError UserServiceControl::start() {
    UnitStatus current;
    if (const UnitError error = installedFor(&current); error != UnitError::None)
        return error;
    // The install check and this state come from one show query.
    if (isRunningOrStarting(current.activeState))
        return UnitError::AlreadyActive;
    const SystemctlRun run =
        runSystemctl({kUser, QStringLiteral("start"), QStringLiteral("--no-block"), unit_});
    // None means only that systemctl accepted the request; with --no-block the unit may still fail
    // to start.
    return run.ok() ? UnitError::None : failure(run);
}

UnitError UserServiceControl::stop() {
    UnitStatus current;
    if (const UnitError error = installedFor(&current); error != UnitError::None)
        return error;
    if (!isRunningOrStarting(current.activeState))
        return UnitError::NotActive;
    const SystemctlRun run =
        runSystemctl({kUser, QStringLiteral("stop"), QStringLiteral("--no-block"), unit_});
    return run.ok() ? UnitError::None : failure(run);
}

} // namespace zolt::svcmgr
