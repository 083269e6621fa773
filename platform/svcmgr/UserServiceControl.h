#pragma once

#include "platform/svcmgr/Lingering.h"
#include "platform/svcmgr/ServiceUnit.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace zolt::svcmgr {

// The program a test seam names: chosen when set, else the environment
// variable's value, else name from the PATH.
QString seamProgram(const QString& chosen, const char* variable, const QString& name);

// The systemctl program the service control runs: the one set below, else
// $ZOLT_SYSTEMCTL, else "systemctl" from the PATH. Tests put a stand-in here.
QString systemctlProgram();
// An empty path restores the default.
void setSystemctlProgram(const QString& path);

// Where user units live: $XDG_CONFIG_HOME/systemd/user (~/.config/systemd/user
// when the variable is unset or not absolute).
QString userUnitFolder();

// One run of a program with an argument list, bounded in time.
struct ProgramRun {
    bool started = false;
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
    bool ok() const { return started && finished && exitCode == 0; }
};
using SystemctlRun = ProgramRun;
ProgramRun runProgram(const QString& program, const QStringList& arguments, int timeoutMs = 10000);
SystemctlRun runSystemctl(const QStringList& arguments, int timeoutMs = 10000);

enum class UnitError {
    None,
    // No user service manager answers (no systemd, no user session).
    ManagerUnreachable,
    // No unit of this installation is known to the manager.
    NotFound,
    // The unit of this installation is installed already.
    Exists,
    // A unit of the same name runs the answering service of another installation folder.
    OtherInstallation,
    AccessDenied,
    // Start asked while the unit is active or starting.
    AlreadyActive,
    // Stop asked while the unit is neither active nor starting.
    NotActive,
    Failed,
};

// What the user service manager says about the unit.
struct UnitStatus {
    // The manager answered.
    bool readable = false;
    // "loaded", "not-found", "masked", "error"...
    QString loadState;
    // "active", "inactive", "failed", "activating", "deactivating", "reloading"...
    QString activeState;
    // The unit file the manager loaded the unit from.
    QString fragmentPath;
};

// The arguments of the one question the status comes from, and the reading
// of its answer (systemctl's exit status and output).
QStringList unitStatusArguments(const QString& unitName);
UnitStatus parseUnitStatus(const ProgramRun& run);

// The answering service of one installation folder as a user unit of the
// user's own service manager ("systemctl --user"): installed, removed,
// started, stopped and read through systemctl with argument lists. Starts
// and stops are requests (--no-block); callers poll state() for the result.
// A unit of the same name that belongs to another installation folder is
// never touched: for this installation it is not installed.
class UserServiceControl {
public:
    explicit UserServiceControl(QString installationFolder, QString unitName = kServiceUnitName);

    bool managerReachable() const;
    UnitStatus status() const;

    // None when the unit of this installation is loaded; else why not. With
    // activeState, also its active state (one question to the manager).
    UnitError checkInstalled(QString* activeState = nullptr) const;
    // The unit's active state when it is installed for this installation;
    // empty otherwise.
    QString activeState() const;
    // checkInstalled for a status read elsewhere (see UnitStatusQuery).
    UnitError checkInstalled(const UnitStatus& status, QString* activeState = nullptr) const;

    // Writes the unit file, reloads the manager and enables the unit (it starts
    // with the user's manager); does not start it. Lingering is switched on
    // first when it is off, so the manager, and the unit with it, runs from
    // boot and after logout; a refusal keeps the unit (see lingerRefusal).
    // linger: the switch as read already (in the background); asked here
    // when not given.
    UnitError install(const QString& description, const std::optional<LingerReading>& linger = std::nullopt);
    // Asks the unit to stop, disables it, removes its file and reloads. Lingering
    // that install switched on is switched off again.
    UnitError remove();
    UnitError start();
    UnitError stop();

    QString unitFilePath() const;
    // After OtherInstallation: the installation folder (or unit file) in the way.
    QString otherInstallation() const { return other_; }
    // What the last failing step said.
    QString errorText() const { return error_; }
    // After install: why lingering is off (empty when it is on).
    QString lingerRefusal() const { return lingerRefusal_; }

private:
    enum class Ownership { None, Ours, Other };
    Ownership ownership(const UnitStatus& status) const;
    UnitError installedFor(UnitStatus* status) const;
    UnitError failure(const SystemctlRun& run) const;

    QString folder_;
    QString unit_;
    mutable QString other_;
    mutable QString error_;
    QString lingerRefusal_;
};

} // namespace zolt::svcmgr
