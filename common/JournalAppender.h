#pragma once

#include "common/JournalFormat.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <mutex>

namespace zolt::journal {

// Appends lines to the day's journal files below one installation folder. The
// service and the desktop both write through it, so their lines share one
// form and never interleave: each line is one write to a file opened for
// appending under an exclusive lock and closed at once (the files stay whole
// if a program ends abruptly). The journal folder is never created, and a
// line that cannot be written is lost without a word.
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

    // One finished line (with its CR LF) to the file of that kind and day.
    void append(Kind kind, const QDate& day, const QByteArray& line);

    const QString& appFolder() const { return appFolder_; }

private:
    QString appFolder_;
    std::mutex mutex_;
};

} // namespace zolt::journal
