#pragma once

#include "common/JournalAppender.h"

#include <QString>

namespace zolt {

class RegistryRoutines;

namespace service {

// The service's journal writers: the installation folder they write under and
// the three switches, read once at start. Owned by the program's top object;
// mdlLog's functions reach it through journals().
class Journals {
public:
    explicit Journals(QString appFolder);

    // Reads chkLogSys, chkLogCalls and chkLogWWW of "Properties\TabLog".
    void readSwitches(RegistryRoutines settings);

    // One line each, written only while the kind's switch is on, through
    // journal::Appender: the journal folder is never created, and a line
    // that cannot be written is lost without a word.
    void WriteSysLog(const QString& text, long code, const QString& source);
    void WriteCallsLog(const QString& text);
    void WriteWWWLog(const QString& text);
    // A system-journal line written whatever gbLogSys says, for failures at
    // start-up that happen before (or instead of) reading the switches.
    void WriteSysLogAlways(const QString& text, long code, const QString& source);

    const QString& appFolder() const { return appender_.appFolder(); }
    journal::Appender& appender() { return appender_; }

    bool gbLogSys = false;
    bool gbLogCalls = false;
    bool gbLogWWW = false;

private:
    journal::Appender appender_;
};

// The instance mdlLog writes through; nullptr until the top object sets it.
Journals* journals();
void setJournals(Journals* journals);

} // namespace service

namespace mdlLog {

// The service's entry points. Without a Journals instance nothing is written,
// except by WriteSysLogAlways, which then writes below the installation folder.
void WriteSysLog(const QString& text, long code, const QString& source);
void WriteCallsLog(const QString& text);
void WriteWWWLog(const QString& text);
void WriteSysLogAlways(const QString& text, long code, const QString& source);

// Lets go of journal files that were removed or moved aside since their
// last line, so that their space comes back (journal::Appender::letGoOfRemoved).
void LetGoOfRemovedJournals();

// While one lives, the lines written are kept, then written together when it
// ends, each file's in one write (journal::Appender::hold).
class HeldLines : public journal::HeldLines {
public:
    HeldLines();
};

} // namespace mdlLog

} // namespace zolt
