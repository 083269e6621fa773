#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace zolt::test {

// A stand-in for "systemctl --user" that plays a user service manager with
// one unit, and for the "loginctl" that switches its lingering, so no test
// touches the real ones. While the object lives, ZOLT_SYSTEMCTL and
// ZOLT_LOGINCTL name them (for this process and the programs it starts) and
// XDG_CONFIG_HOME points into its own folder, where user units are written.
// It records every call's arguments (one line each, joined by blanks),
// answers "show" from its state files and changes them as the verbs would:
// daemon-reload loads the unit when its file exists, start and stop set the
// active state, and so on.
class FakeSystemctl {
public:
    FakeSystemctl();
    ~FakeSystemctl();
    FakeSystemctl(const FakeSystemctl&) = delete;
    FakeSystemctl& operator=(const FakeSystemctl&) = delete;

    bool ok() const { return ok_; }
    QString program() const;
    // The folder user units go to: $XDG_CONFIG_HOME/systemd/user.
    QString unitFolder() const;

    QStringList calls() const;
    // The calls that ask for more than a reading: all but "show".
    QStringList changes() const;
    void clearCalls();

    // The stand-in loginctl and what it was asked (one line per call).
    QString loginctl() const;
    QStringList lingerCalls() const;
    void clearLingerCalls();
    // Lingering of the user: off at first.
    bool linger() const;
    void setLinger(bool on) { flag(QStringLiteral("linger"), on); }
    // Every loginctl call sleeps this long without answering (0: answers at
    // once); the stalled ones' process ids, in the order they came.
    void setLingerStall(int seconds);
    QList<qint64> stalledLoginctls() const;
    // enable-linger and disable-linger are refused ("Access denied").
    void setLingerRefused(bool on) { flag(QStringLiteral("linger-refused"), on); }
    // Every "show" sleeps this long without answering (0: answers at once).
    void setStall(int seconds);

    // LoadState: "loaded" or "not-found" (at first).
    void setLoadState(const QString& state) { put(QStringLiteral("load"), state); }
    QString loadState() const { return get(QStringLiteral("load"), QStringLiteral("not-found")); }
    // ActiveState: "inactive" at first.
    void setActiveState(const QString& state) { put(QStringLiteral("active"), state); }
    QString activeState() const { return get(QStringLiteral("active"), QStringLiteral("inactive")); }
    // The active state a start or a stop leaves ("active" and "inactive").
    void setStartLeaves(const QString& state) { put(QStringLiteral("start-leaves"), state); }
    void setStopLeaves(const QString& state) { put(QStringLiteral("stop-leaves"), state); }
    // The unit is loaded from this file instead of the user unit folder.
    void setFragment(const QString& path) { put(QStringLiteral("fragment"), path); }
    // No manager answers ("Failed to connect to bus").
    void setUnreachable(bool on) { flag(QStringLiteral("unreachable"), on); }
    // Every verb that changes something is refused ("Access denied", exit 4).
    void setDenied(bool on) { flag(QStringLiteral("denied"), on); }

    // A start runs the unit's program (as the manager would, with a
    // NOTIFY_SOCKET that nobody reads) and a stop sends it SIGTERM; off at
    // first (a start only changes the state).
    void setRunsUnit(bool on) { flag(QStringLiteral("runs-unit"), on); }
    // The unit's program is run without the manager's notify socket, as a
    // unit of the wrong kind would run it: the service refuses to run and
    // ends at once, which leaves the unit failed.
    void setUnitWithoutNotify(bool on) { flag(QStringLiteral("unit-no-notify"), on); }
    // What the programs a start ran wrote to stdout and stderr.
    QString unitOutput() const;
    // Ends the program a start ran, if it runs (also when the object goes).
    void stopUnit();
    // The process id of the program the last start ran while it runs, else 0.
    qint64 unitProcess() const;

    // Installs a loaded unit of the given installation folder, as an earlier
    // installation would have left it.
    void installUnitFor(const QString& installationFolder, const QString& activeState);

private:
    void put(const QString& name, const QString& value);
    QString get(const QString& name, const QString& fallback) const;
    void flag(const QString& name, bool on);
    // The lines a stand-in recorded in its file name.
    QStringList lines(const QString& name) const;

    QTemporaryDir dir_;
    bool ok_ = false;
    QByteArray previousProgram_;
    QByteArray previousLoginctl_;
    QByteArray previousConfig_;
};

} // namespace zolt::test
