#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#include <memory>

namespace zolt::test {

// A private PulseAudio server for tests on real sound devices: null sinks
// whose monitors hear again what was played, in a temporary runtime folder.
// Once started, this process (Qt Multimedia, parec) and the programs it
// starts find it through PULSE_SERVER. Start it before Qt Multimedia first
// looks for devices: Qt reads the device list once per process.
class SoundServer {
public:
    struct Sink {
        QString name;
        QString description; // what the device lists show
    };

    ~SoundServer();

    // extraModules: further modules, each "module-name arguments". False with
    // why() when pulseaudio is missing or does not start.
    bool start(const QList<Sink>& sinks, const QStringList& extraModules = {});
    QString why() const { return why_; }

    // A started server with these sinks, or nullptr when pulseaudio or the
    // recorder (parec) is missing: a suite's shared server, its tests skip
    // without one.
    static std::unique_ptr<SoundServer> startForTests(const QList<Sink>& sinks);

    // A file in the server's temporary folder.
    QString path(const QString& name) const { return dir_.filePath(name); }

private:
    static bool modulesLoaded(const QStringList& modules);

    QTemporaryDir dir_;
    QProcess process_;
    QString why_;
};

// The raw mono 16-bit samples a monitor recording holds so far (none when the
// file is missing or empty).
QVector<qint16> recordedSamples(const QString& file);

// Records a sink's monitor as raw mono 16-bit samples through parec, from
// the moment it is made.
class MonitorRecorder {
public:
    MonitorRecorder(const QString& sink, const QString& file, int rate = 22050);
    // Whether parec is there to record with.
    static bool available();
    QVector<qint16> stop();

private:
    void waitAttached();

    QString file_;
    QProcess process_;
};

} // namespace zolt::test
