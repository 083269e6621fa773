#include "tests/support/FakeSystemctl.h"

#include "platform/svcmgr/ServiceUnit.h"
#include "tests/support/Programs.h"

#include <QDir>
#include <QFile>

#include <csignal>

namespace zolt::test {

namespace {

// The stand-in itself. The unit is the first argument of show and the last
// one of every other verb.
const char* const kScript = R"SH(#!/bin/bash
dir='@DIR@'
printf '%s\n' "$*" >> "$dir/calls"
if [ -e "$dir/unreachable" ]; then
  echo "Failed to connect to bus: No medium found" >&2
  exit 1
fi
if [ "$1" != "--user" ]; then
  echo "the stand-in knows only --user" >&2
  exit 1
fi
shift
verb="$1"
shift
unit="${@: -1}"
unitdir="${XDG_CONFIG_HOME:-$HOME/.config}/systemd/user"
state() { if [ -e "$dir/$1" ]; then cat "$dir/$1"; else echo "$2"; fi; }
denied() {
  if [ -e "$dir/denied" ]; then
    echo "Failed to $verb $unit: Access denied" >&2
    exit 4
  fi
}
loaded() {
  if [ "$(state load not-found)" != loaded ]; then
    echo "Failed to $verb $unit: Unit $unit not found." >&2
    exit 5
  fi
}
fragment() { if [ -e "$dir/fragment" ]; then cat "$dir/fragment"; else echo "$unitdir/$unit"; fi; }
# Runs the unit's program as the manager would, when asked to (runs-unit);
# what it says is kept, as a manager's journal would keep it. A program that
# ends while the unit is up leaves it failed (inactive after exit status 0).
run_unit() {
  [ -e "$dir/runs-unit" ] || return 0
  file=$(fragment)
  program=$(sed -n 's/^ExecStart="\(.*\)"$/\1/p' "$file")
  environment=$(sed -n 's/^Environment="\(.*\)"$/\1/p' "$file")
  folder=$(sed -n 's/^WorkingDirectory=//p' "$file")
  notify="NOTIFY_SOCKET=$dir/notify"
  if [ -e "$dir/unit-no-notify" ]; then notify="NOTIFY_SOCKET="; fi
  rm -f "$dir/pid"
  (
    (cd "$folder" && exec env "$environment" "$notify" "$program") </dev/null >>"$dir/service.log" 2>&1 &
    echo $! > "$dir/pid"
    wait $!
    ended=$?
    if [ "$(state active inactive)" = active ]; then
      if [ $ended -eq 0 ]; then echo inactive > "$dir/active"; else echo failed > "$dir/active"; fi
    fi
  ) </dev/null >/dev/null 2>&1 &
  for _ in $(seq 1 200); do [ -e "$dir/pid" ] && break; sleep 0.05; done
}
stop_unit() {
  if [ -e "$dir/pid" ]; then
    kill -TERM "$(cat "$dir/pid")" 2>/dev/null
    rm -f "$dir/pid"
  fi
}
case "$verb" in
  show)
    if [ -e "$dir/stall" ]; then
      exec sleep "$(cat "$dir/stall")"
    fi
    if [ "$1" = "--property=Version" ]; then
      echo "Version=252"
      exit 0
    fi
    unit="$1"
    load=$(state load not-found)
    echo "LoadState=$load"
    echo "ActiveState=$(state active inactive)"
    if [ "$load" = loaded ]; then echo "FragmentPath=$(fragment)"; else echo "FragmentPath="; fi
    ;;
  daemon-reload)
    denied
    if [ -e "$(fragment)" ] || [ -e "$unitdir/zoltsvc.service" ]; then
      echo loaded > "$dir/load"
    else
      echo not-found > "$dir/load"
    fi
    ;;
  enable|disable|reset-failed)
    denied
    loaded
    ;;
  start)
    denied
    loaded
    state start-leaves active > "$dir/active"
    run_unit
    ;;
  stop)
    denied
    loaded
    state stop-leaves inactive > "$dir/active"
    stop_unit
    ;;
  *)
    echo "Unknown command verb $verb." >&2
    exit 1
    ;;
esac
exit 0
)SH";

// The stand-in loginctl: lingering of the one user, kept as a file.
const char* const kLoginctl = R"SH(#!/bin/bash
dir='@DIR@'
printf '%s\n' "$*" >> "$dir/logins"
if [ -e "$dir/linger-stall" ]; then
  echo $$ >> "$dir/linger-pids"
  exec sleep "$(cat "$dir/linger-stall")"
fi
case "$1" in
  show-user)
    if [ -e "$dir/linger" ]; then echo "Linger=yes"; else echo "Linger=no"; fi
    ;;
  enable-linger|disable-linger)
    if [ -e "$dir/linger-refused" ]; then
      echo "Could not ${1%-linger} linger: Access denied" >&2
      exit 1
    fi
    if [ "$1" = enable-linger ]; then touch "$dir/linger"; else rm -f "$dir/linger"; fi
    ;;
  *)
    echo "Unknown command verb $1." >&2
    exit 1
    ;;
esac
exit 0
)SH";

// Replaces every @DIR@ with the temporary folder so the script finds its state files, then gives
// only the owner read, write and execute permission. The result is false when the open, the write
// or the permission change fails, and a write of zero bytes also counts as a failure.
bool writeScript(const QString& path, const char* text, const QString& dir) {
    QString script = QString::fromLatin1(text);
    script.replace(QStringLiteral("@DIR@"), dir);
    QFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(script.toUtf8()) > 0;
    // Closing before setPermissions flushes the text, so the script is complete before it can be
    // executed.
    file.close();
    return written && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

// QTemporaryDir replaces the trailing XXXXXX with random characters.
FakeSystemctl::FakeSystemctl() : dir_(QDir::tempPath() + QStringLiteral("/zolt-systemctl-XXXXXX")) {
    // When the folder could not be made, the object stays not ok and the environment is left
    // untouched.
    if (!dir_.isValid())
        return;
    // ok_ holds only when both scripts were written, but the environment below is switched even if
    // one of them failed.
    ok_ = writeScript(program(), kScript, dir_.path()) && writeScript(loginctl(), kLoginctl, dir_.path());
    previousProgram_ = qgetenv("ZOLT_SYSTEMCTL");
    previousLoginctl_ = qgetenv("ZOLT_LOGINCTL");
    previousConfig_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("ZOLT_SYSTEMCTL", QFile::encodeName(program()));
    qputenv("ZOLT_LOGINCTL", QFile::encodeName(loginctl()));
    // With XDG_CONFIG_HOME inside the folder, the unit folder the script computes and the one
    // unitFolder returns are the same path, dir_/config/systemd/user.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path() + QStringLiteral("/config")));
}

// The running program is stopped first, while the pid file still exists; dir_'s destructor removes
// the folder afterwards.
FakeSystemctl::~FakeSystemctl() {
    stopUnit();
    // A null previous value unsets the variable instead of setting it to an empty one.
    const auto restore = [](const char* name, const QByteArray& previous) {
        if (previous.isNull())
            qunsetenv(name);
        else
            qputenv(name, previous);
    };
    restore("ZOLT_SYSTEMCTL", previousProgram_);
    restore("ZOLT_LOGINCTL", previousLoginctl_);
    restore("XDG_CONFIG_HOME", previousConfig_);
}

QString FakeSystemctl::program() const {
    return dir_.path() + QStringLiteral("/systemctl");
}

QString FakeSystemctl::loginctl() const {
    return dir_.path() + QStringLiteral("/loginctl");
}

QStringList FakeSystemctl::lingerCalls() const {
    return lines(QStringLiteral("logins"));
}

// Removing the file is enough, because the script appends with >>, which creates the file again on
// the next call.
void FakeSystemctl::clearLingerCalls() {
    flag(QStringLiteral("logins"), false);
}

bool FakeSystemctl::linger() const {
    return QFile::exists(dir_.path() + QStringLiteral("/linger"));
}

// A positive count is written for the script's show to sleep on. Zero or less removes the file, so
// show answers at once.
void FakeSystemctl::setStall(int seconds) {
    if (seconds > 0)
        put(QStringLiteral("stall"), QString::number(seconds));
    else
        flag(QStringLiteral("stall"), false);
}

QString FakeSystemctl::unitFolder() const {
    return dir_.path() + QStringLiteral("/config/systemd/user");
}

QStringList FakeSystemctl::calls() const {
    return lines(QStringLiteral("calls"));
}

// The script records "$*" before it checks for --user, so a refused call without --user also lands
// here as a change. For example, "--user show zoltsvc.service" is filtered out, while "--user
// start zoltsvc.service" is kept.
QStringList FakeSystemctl::changes() const {
    QStringList out;
    for (const QString& call : calls()) {
        if (!call.startsWith(QStringLiteral("--user show")))
            out << call;
    }
    return out;
}

void FakeSystemctl::clearCalls() {
    flag(QStringLiteral("calls"), false);
}

void FakeSystemctl::setLingerStall(int seconds) {
    if (seconds > 0)
        put(QStringLiteral("linger-stall"), QString::number(seconds));
    else
        flag(QStringLiteral("linger-stall"), false);
}

// Each stalled loginctl appends its own shell pid ($$) before exec sleep replaces it, so the
// number is the sleeping process. Blank or unparsable lines give 0 and are skipped.
QList<qint64> FakeSystemctl::stalledLoginctls() const {
    QList<qint64> pids;
    for (const QString& line : lines(QStringLiteral("linger-pids"))) {
        if (const qint64 pid = line.trimmed().toLongLong(); pid > 0)
            pids << pid;
    }
    return pids;
}

// get trims the whole text, so the trailing newline leaves no empty last element. A missing or
// empty file gives an empty list rather than a list holding one empty string.
QStringList FakeSystemctl::lines(const QString& name) const {
    const QString text = get(name, QString());
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// The value is written with a newline, in the form the scripts read back with cat. If the open
// fails, nothing is written and nothing is reported.
void FakeSystemctl::put(const QString& name, const QString& value) {
    QFile file(dir_.path() + QLatin1Char('/') + name);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(value.toUtf8() + '\n');
}

// A missing or unreadable file gives fallback, which is where the defaults not-found and inactive
// come from. Trimming drops the newline that put adds.
QString FakeSystemctl::get(const QString& name, const QString& fallback) const {
    QFile file(dir_.path() + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return fallback;
    return QString::fromUtf8(file.readAll()).trimmed();
}

// The scripts only test whether these files exist, so the written 1 is never read.
void FakeSystemctl::flag(const QString& name, bool on) {
    if (on)
        put(name, QStringLiteral("1"));
    else
        QFile::remove(dir_.path() + QLatin1Char('/') + name);
}

QString FakeSystemctl::unitOutput() const {
    return get(QStringLiteral("service.log"), QString());
}

// The pid file is removed before signalling, so a second stopUnit or the destructor does not
// signal the same number again.
void FakeSystemctl::stopUnit() {
    const qint64 pid = get(QStringLiteral("pid"), QString()).toLongLong();
    flag(QStringLiteral("pid"), false);
    // Only a pid the kill accepted is waited for: up to ten seconds for processGone, then SIGKILL.
    if (pid <= 0 || ::kill(pid_t(pid), SIGTERM) != 0)
        return;
    if (!waitUntil([pid] { return processGone(pid); }, std::chrono::seconds(10)))
        ::kill(pid_t(pid), SIGKILL);
}

qint64 FakeSystemctl::unitProcess() const {
    const qint64 pid = get(QStringLiteral("pid"), QString()).toLongLong();
    // processGone also counts a zombie as ended, since the program's parent is the script's
    // background subshell and not this process.
    return pid > 0 && !processGone(pid) ? pid : 0;
}

// The unit is marked loaded directly, without a daemon-reload call, so the recorded calls do not
// include one.
void FakeSystemctl::installUnitFor(const QString& installationFolder, const QString& activeState) {
    QDir().mkpath(unitFolder());
    QFile file(unitFolder() + QLatin1Char('/') + svcmgr::kServiceUnitName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(svcmgr::serviceUnitText(installationFolder, QStringLiteral("another answering service"))
                       .toUtf8());
    setLoadState(QStringLiteral("loaded"));
    setActiveState(activeState);
}

} // namespace zolt::test
