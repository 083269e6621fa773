#pragma once

#include <QString>
#include <QStringList>

namespace zolt::svcmgr {

// Lingering lets the user's own service manager run without a session: it
// starts at boot and stays after the last logout, so a user unit enabled for
// default.target answers then too. logind keeps the switch; loginctl asks it.

// The loginctl program: the one set below, else $ZOLT_LOGINCTL, else
// "loginctl" from the PATH. Tests put a stand-in here.
QString loginctlProgram();
// An empty path restores the default.
void setLoginctlProgram(const QString& path);

enum class Linger {
    // loginctl could not tell (no logind, no loginctl).
    Unknown,
    Off,
    On,
};

struct ProgramRun;

// What loginctl said of the switch; error: why it reads Unknown.
struct LingerReading {
    Linger linger = Linger::Unknown;
    QString error;
};

// The switch for the user running this program. Waits for loginctl: the
// desktop's event loop asks through LingerQuery instead.
Linger lingerState(QString* error = nullptr);
// The arguments of that question, and the reading of loginctl's answer.
QStringList lingerStateArguments();
Linger parseLingerState(const ProgramRun& run, QString* error = nullptr);

// Switches lingering on or off for the user running this program
// ("loginctl enable-linger NAME"); false with what loginctl said in error
// when it was refused or could not be asked.
bool setLinger(bool on, QString* error = nullptr);

// The name of the user running this program.
QString currentUserName();

} // namespace zolt::svcmgr
