#pragma once

#include "common/RecordFile.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <optional>

namespace zolt {

// One call in a folder's "Data" file: 467 bytes, twelve fixed-width fields in
// Windows-1252. Fields the writer leaves unset hold zero bytes.
struct CallRecord {
    static constexpr int kSize = 467;
    // Where fields lie in the record, for scans that read only them.
    static constexpr int kCallTypeOffset = 2;
    static constexpr int kCallDateOffset = 68;
    static constexpr int kReadMarkOffset = 146;

    FixedText<1> Emergency;
    FixedText<1> Flag;
    FixedText<2> CallType;
    FixedText<32> CallerName;
    FixedText<32> CallerNumber;
    FixedText<50> CallDate;
    FixedText<16> CallTime;
    FixedText<10> MsgLength;
    FixedText<2> LineIndex;
    FixedText<1> ReadMark;
    FixedText<64> Response;
    FixedText<256> Notes;

    QByteArray encode() const;
    // nullopt unless bytes is exactly one record.
    static std::optional<CallRecord> decode(const QByteArray& bytes);

    // A record counts as a call when its date reads as a date.
    bool isValid() const;

    bool operator==(const CallRecord&) const = default;
};

// Two records of one call: the same type, caller, date and time, whatever
// their marks and notes.
bool isSameCall(const CallRecord& a, const CallRecord& b);

// Call types "2", "3" and "4" keep a message wave file beside the record.
bool hasMessageFile(const QString& callType);

// The message wave file's name, made from the values as the record holds
// them (each cut to its field and trimmed), so that the writer and every
// reader of a record arrive at the same name. Caller texts come from the
// telephone network: the name is always one plain component of the folder.
QString MessageFileName(const CallRecord& record);
// The same from the four fields' texts as a record gives them (cut to their
// fields and trimmed), for a reader that has them already.
QString MessageFileNameOfFields(const QString& name, const QString& number, const QString& date,
                                const QString& time);
// The same from texts in Latin-1, as Latin-1 bytes into out, which has room
// for the four texts and 7 more bytes; the number of bytes written.
qsizetype MessageFileNameOfFields(QLatin1StringView name, QLatin1StringView number, QLatin1StringView date,
                                  QLatin1StringView time, char* out);
QString MessageFileName(const QString& callerName, const QString& callerNumber, const QString& callDate,
                        const QString& callTime);

// The recent-calls list "\Data\Last": one line per call, newest first, each
// the record number, ":" and the folder key, ended by CR LF.
inline const QString kLastListKey = QStringLiteral("\\Data\\Last");

struct LastEntry {
    int recordNumber = 0; // 0: the line names no record
    QString folderKey;
};

// Split at the first ":"; a line without one, or whose number does not read
// as a whole number, names record 0.
LastEntry parseLastLine(const QString& line);
QString lastLine(int recordNumber, const QString& folderKey);
QStringList splitLastLines(const QByteArray& content);
QByteArray joinLastLines(const QStringList& lines);
// The list content with line put first and at most limit lines in all (none
// for a limit of 0 or less): what joinLastLines would write for those lines,
// made without decoding the lines kept.
QByteArray prependLastLine(const QByteArray& content, const QString& line, long limit);

// Native paths of the call store below appFolder; nullopt for a key that
// would leave it.
std::optional<QString> recordFilePath(const QString& appFolder, const QString& folderKey);
std::optional<QString> lastListPath(const QString& appFolder);

} // namespace zolt
