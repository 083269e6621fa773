#pragma once

#include "common/JournalFormat.h"
#include "common/UniqueFd.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <array>
#include <mutex>
#include <vector>

#include <sys/types.h>

namespace zolt::journal {

// Appends lines to the day's journal files below one installation folder. The
// service and the desktop both write through it, so their lines share one
// form and never interleave: each line is one write, under an exclusive lock,
// to the file opened for appending (the files stay whole if a program ends
// abruptly). The day's file of each kind stays open between lines; it is
// opened afresh for a new day, and when the file its name names is no longer
// the one held (removed, or moved aside and replaced); one a line could not
// be written to is let go of at once. The journal folder is
// never created. A line is written whole or not at all (a full disk's part
// of a line is cut off again); lines that could not be written are counted,
// and the next line that can be written follows a line saying how many.
//
// A writer with bursts of lines (the web server, a line per request) holds
// them for a moment: while a hold lasts, lines are kept in order, and when
// the last hold ends each file gets its kept lines in one write.
class Appender {
public:
    explicit Appender(QString appFolder);
    Appender(const Appender&) = delete;
    Appender& operator=(const Appender&) = delete;

    // Stamped with the clock, date and time from one reading, so a line just
    // after midnight goes to the new day's file.
    void writeSys(const QString& text, long code, const QString& source);
    // A calls- or web-journal line.
    void writeText(Kind kind, const QString& text);

    // One finished line (with its CR LF) to the file of that kind and day;
    // kept while a hold lasts.
    void append(Kind kind, const QDate& day, const QByteArray& line);

    // Holds nest; the kept lines are written when the outermost one ends.
    void hold();
    void release();

    // Closes the files held whose names no longer name them (removed, or
    // moved aside), so that the space of a removed journal comes back
    // without waiting for the next line of its kind.
    void letGoOfRemoved();

    const QString& appFolder() const { return appFolder_; }
    // Lines of that kind lost since the last one written.
    qsizetype linesLost(Kind kind) const;

private:
    // The file of one kind and day as it was opened.
    struct OpenFile {
        QDate day;
        QByteArray path;
        UniqueFd fd;
        dev_t device = 0;
        ino_t inode = 0;
    };
    // Lines kept for one file while a hold lasts.
    struct Kept {
        Kind kind;
        QDate day;
        QByteArray lines;
    };
    // The descriptor to append the day's line of that kind to, -1 when the
    // file cannot be opened.
    int fileFor(Kind kind, const QDate& day);
    // Writes or keeps; the mutex is held.
    void put(Kind kind, const QDate& day, const QByteArray& line);
    void write(Kind kind, const QDate& day, const QByteArray& lines);
    // The stamp of lines in that second, made once.
    const QByteArray& timeText(const QTime& time);
    // "N journal lines could not be written", as a line of that kind.
    QByteArray lostLine(Kind kind, qsizetype lost);

    QString appFolder_;
    mutable std::mutex mutex_;
    std::array<OpenFile, 3> open_;
    std::array<qsizetype, 3> lost_{};
    int holds_ = 0;
    std::vector<Kept> kept_;
    QTime stampTime_;
    QByteArray stampText_;
};

// Holds an appender's lines while it lives; nullptr holds nothing.
class HeldLines {
public:
    explicit HeldLines(Appender* appender) : appender_(appender) {
        if (appender_)
            appender_->hold();
    }
    ~HeldLines() {
        if (appender_)
            appender_->release();
    }
    HeldLines(const HeldLines&) = delete;
    HeldLines& operator=(const HeldLines&) = delete;

private:
    Appender* appender_;
};

} // namespace zolt::journal
