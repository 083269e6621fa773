#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVector>

#include <chrono>
#include <memory>

namespace zolt::test {

// linesim run against the current installation folder, its event lines
// gathered as they come.
class LinesimRun {
public:
    LinesimRun(const QStringList& args, const QString& home);
    ~LinesimRun();

    // Runs the event loop until a line starting with prefix was printed.
    bool waitFor(const QString& prefix, std::chrono::milliseconds limit = std::chrono::seconds(15));
    // Runs the event loop until the program ended; its exit code, -1 when it
    // did not end in time.
    int waitExit(std::chrono::milliseconds limit = std::chrono::seconds(20));
    void kill();

    QStringList lines() const { return lines_; }
    bool has(const QString& line) const { return lines_.contains(line); }
    QString errors() const { return errors_; }

private:
    void collect();

    std::unique_ptr<QProcess> process_;
    QByteArray pending_;
    QStringList lines_;
    QString errors_;
};

// Helper programs built beside the tests.
QString helperPath(const QString& name);

struct WaveData {
    int rate = 0;
    int channels = 0;
    int format = 0;
    QVector<qint16> samples; // interleaved
};

bool writeWave(const QString& path, const QVector<qint16>& samples, int rate = 8000, int channels = 1);
WaveData readWave(const QString& path);

// A recognisable sound: a sweep from 300 Hz to 3 kHz.
QVector<qint16> sweep(int samples, int rate = 8000, double amplitude = 12000);
QVector<qint16> sine(int samples, double hz, int rate = 8000, double amplitude = 12000);

// Index where needle lies inside haystack sample for sample, -1 when nowhere.
qsizetype findSamples(const QVector<qint16>& haystack, const QVector<qint16>& needle);

// Samples as G.711 u-law bytes, encoded as the standard gives it.
QByteArray ulaw(const QVector<qint16>& samples);
// G.711 u-law bytes as samples, decoded as the standard gives it.
QVector<qint16> fromUlaw(const QByteArray& bytes);

// Touch-tone keys heard in 8 kHz audio (spandsp's detector).
QString detectKeys(const QVector<qint16>& audio);

} // namespace zolt::test
