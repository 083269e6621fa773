#pragma once

#include "common/CallRecord.h"

#include <QString>
#include <QStringList>

namespace zolt::test::calltrace {

// A channel message on one line: its fields joined by " | ".
QString showMessage(const QString& text);

// A fixed-width field byte for byte: printable characters as they are, other
// bytes as \xNN, the blanks after the text as {sp*N} and the zero bytes at
// the end as {0*N}.
QString showField(const QByteArray& bytes);

// A call record on one line. Its time is blanked (the clock runs on from the
// service's start) and its length marked as one that may differ by a second.
QString showRecord(const CallRecord& record);

// A line as the trace keeps it: the installation folder becomes <home>,
// clock times ("10:15:31 AM", and "10-15-31 AM" in file names) become <time>.
QString normalise(const QString& line, const QString& home);

// Marks the lengths "h:mm:ss" in text as ~h:mm:ss: on the simulated line,
// paced by the clock, where a recording starts and ends moves by a few
// frames from run to run, which can tip a length over a whole second.
QString markLengths(const QString& text);

// Equal lines, or lines that differ only in marked lengths, each by at most
// one second.
bool sameLine(const QString& expected, const QString& actual);

// The lines that differ, as a diff of the two traces: each change with the
// section ("== ...") it lies in, "-" for the expected line, "+" for the
// actual one, a "?" line pointing at where a changed line parts from the
// expected one, and a few lines around it. Empty when the traces agree.
QString difference(const QStringList& expected, const QStringList& actual);

} // namespace zolt::test::calltrace
