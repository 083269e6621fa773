#pragma once

#include "../line/LineSystem.h"

#include "common/CallRecord.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

namespace zolt::test {

// One entry of the recent-calls list, as a test writes it.
struct ListEntry {
    QString name;
    QString number;
    QString type = QStringLiteral("2");
    QString read = QStringLiteral("0");
    // Played into the line when the entry is presented (types "2" to "4").
    QVector<qint16> message;
};

// The voice mailbox on a real zoltsvc: access by code (1234 then #) from the
// greeting on, the first ring answered, short prompts, and the keys as a new
// installation has them (1 first, 2 next, 3 previous, 4 again, 5 delete, 6 exit).
class MailboxSystemTest : public LineSystemTest {
protected:
    void SetUp() override;

    void setAccess(const QString& name, const std::optional<QString>& value) {
        setSetting(QStringLiteral("RemoteAccess\\TabPhoneAccess"), name, value);
    }
    void setPrompt(const QString& name, const QString& text) {
        setSetting(QStringLiteral("Access\\Phone\\Messages"), name, text);
    }

    // Writes the calls, each with its message file, into one past day and
    // makes them the recent-calls list in this order (line 1 first).
    void writeEntries(const std::vector<ListEntry>& entries);
    // The list's lines and each line's record.
    QStringList lastLines() const;
    CallRecord entryRecord(int recordNumber) const;
    QString readMark(int recordNumber) const { return entryRecord(recordNumber).ReadMark.text(); }
    // The calls of today's day folder (the mailbox call itself lands there).
    std::vector<CallRecord> todaysRecords() const;
    // Today's day folder, ending in "/".
    QString todaysFolder() const;
    // The one call kept pending in today's folder, off the list ("U" after
    // its record), as its end would write it.
    bool keptUnlisted() const;

    // Waits for the end-of-call notice on 210 (sent once the call's record
    // is written) since the last forget().
    bool waitCallEnd();

    // Field 2 of every "Tapi_MonitorDigit" seen on 207, in order.
    QStringList monitorDigits() const;

    // Lets calls from kOwnerNumber into the mailbox without a code.
    void allowOwnerNumber();
    // A caller ringing at a short period, its line captured; digits from
    // digitMs after the answer, hanging up at hangupMs (-1: never).
    std::unique_ptr<LinesimRun> call(const QString& digits, int digitMs, int hangupMs,
                                     const QStringList& more = {});
    QString capturePath() const { return home.file(QStringLiteral("capture.wav")); }
    QVector<qint16> captured() const;

    // The line voice's rendering of text (voice 0, rate 0, 8 kHz), as the
    // service speaks it into the line.
    static QVector<qint16> spoken(const QString& text);
    // The texts heard in audio, one per occurrence, in the order heard.
    static QStringList heard(const QVector<qint16>& audio, const QStringList& texts);

    static const QString kWelcome;
    static const QString kBefore;
    static const QString kAfter;
    static const QString kError;
    static const QString kOwnerNumber;
};

struct SpokenMatch {
    qsizetype at = 0;     // first sample
    qsizetype length = 0; // samples of the voiced part
    double cost = 0;      // mean difference per 10 ms, 0 for the very same sound
};

// Every occurrence of needle's sound (its voiced part) in audio, found by its
// loudness contour, allowing for the small differences in timing between two
// renderings of one text; other words do not match.
std::vector<SpokenMatch> matchSpoken(const QVector<qint16>& audio, const QVector<qint16>& needle);

// Where needle's sound starts in audio, one start per occurrence.
std::vector<qsizetype> findSpoken(const QVector<qint16>& audio, const QVector<qint16>& needle);

// Lengths of the quiet stretches of at least minSamples between sounds.
std::vector<qsizetype> pauses(const QVector<qint16>& audio, qsizetype minSamples);

// Root mean square of samples [from, from + count).
double rms(const QVector<qint16>& audio, qsizetype from, qsizetype count);

// A tone of its own for each entry's message.
QVector<qint16> messageTone(int entry);

} // namespace zolt::test
