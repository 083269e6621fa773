#include "service/PendingMessages.h"

#include "calldata/CallChange.h"
#include "calldata/CallFinal.h"
#include "calldata/mdlCalls.h"
#include "common/AppFolder.h"
#include "common/DateFormats.h"
#include "common/Durable.h"
#include "common/FolderKeys.h"
#include "common/OwnPlainFile.h"
#include "common/RecordFile.h"
#include "platform/wave/WaveFileInfo.h"
#include "platform/wave/WaveRepair.h"
#include "platform/wave/WaveResult.h"
#include "service/CallSlots.h"
#include "service/ForwardMarks.h"
#include "service/SpaceReserve.h"
#include "service/mdlLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt::service::PendingMessages {

namespace {

const QString kWorking = QStringLiteral(".part");
const QString kPendingCall = QStringLiteral(".call");
const QString kSource = QStringLiteral("RecoverMessages");

QString errnoText(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// What a pending call file holds: the record, then "U" for a call that is
// not to be listed.
struct KeptCall {
    CallRecord record;
    bool listed = true;
};

std::optional<KeptCall> decodeCall(const QByteArray& bytes) {
    const bool unlisted = bytes.size() == CallRecord::kSize + 1 && bytes.back() == 'U';
    if (bytes.size() != CallRecord::kSize && !unlisted)
        return std::nullopt;
    const auto call = CallRecord::decode(bytes.left(CallRecord::kSize));
    if (!call || !call->isValid())
        return std::nullopt;
    return KeptCall{*call, !unlisted};
}

std::optional<KeptCall> readCall(const QString& path) {
    const auto bytes = records::readPlainFile(path, CallRecord::kSize + 2);
    return bytes ? decodeCall(*bytes) : std::nullopt;
}

// True when path names a plain file of its own, which reading never waits on.
bool isPlainFile(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Writes the kept call over path in place, on disk with its name before it
// counts as kept (named: the name is new, though the file was there); 0 or
// an errno.
int writeKept(const QByteArray& path, const QByteArray& bytes, bool named = false) {
    // Written over in place, never emptied first: a service that dies in the
    // middle finds the call as it was kept before, or as it is kept now.
    struct stat before {};
    const bool made = named || ::lstat(path.constData(), &before) != 0;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return errno;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return EINVAL;
    }
    int code = 0;
    const ssize_t n = ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0);
    if (n != bytes.size())
        code = n < 0 ? errno : ENOSPC;
    else if (st.st_size > bytes.size() && ::ftruncate(fd, bytes.size()) != 0)
        code = errno;
    else if (durable::sync(fd, durable::Sync::Data) != 0 ||
             (made &&
              !durable::syncPath(QFileInfo(QFile::decodeName(path)).absolutePath(), durable::Sync::Folder)))
        code = errno;
    ::close(fd);
    // A file that never held a whole call goes; one that held one keeps it.
    if (code != 0 && st.st_size < bytes.size() - 1)
        ::unlink(path.constData());
    return code;
}

bool noRoom(int code) {
    return code == ENOSPC || code == EDQUOT;
}

// Moves an unreadable recording into the Recycle folder under a free name;
// the name it got there, empty when it could not be moved.
QString recycle(const QString& appFolder, const QString& from, const QString& messageFile) {
    const QString folder = appFolder + QStringLiteral("/Data/Recycle");
    if (!QFileInfo(folder).isDir())
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
    const QFileInfo name(messageFile);
    QString target = messageFile;
    for (int n = 2; QFileInfo::exists(folder + QLatin1Char('/') + target) && n < 1000; ++n)
        target = name.completeBaseName() + QStringLiteral(" (%1).").arg(n) + name.suffix();
    if (::rename(QFile::encodeName(from).constData(),
                 QFile::encodeName(folder + QLatin1Char('/') + target).constData()) != 0)
        return QString();
    return target;
}

QString describe(const CallRecord& call) {
    return call.CallerName.text() + QStringLiteral(" (") + call.CallerNumber.text() +
           QStringLiteral(") on ") + call.CallDate.text() + QStringLiteral(" at ") + call.CallTime.text();
}

class Recovery {
public:
    explicit Recovery(const RecoveryOptions& options) : options_(options) {}

    int run() {
        // Read first: a day folder's marks of a call kept in a slot are not stray.
        for (CallSlots::KeptCall& kept : CallSlots::all(options_.appFolder))
            slotted_.insert(kept.messageFile, std::move(kept.bytes));
        // A rewrite of the list killed before its rename left its temporary.
        if (const auto last = lastListPath(options_.appFolder)) {
            if (const int removed = records::removeLeftTemporaries(*last); removed > 0)
                mdlLog::WriteSysLog(
                    QString::number(removed) +
                        QStringLiteral(" unfinished rewrites of the recent-calls list were removed"),
                    0, kSource);
        }
        const QString log = options_.appFolder + QStringLiteral("/Data/Log");
        static const QRegularExpression year(QStringLiteral("^\\d{4}$"));
        static const QRegularExpression twoDigits(QStringLiteral("^\\d{2}$"));
        for (const QString& y : QDir(log).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (!year.match(y).hasMatch())
                continue;
            for (const QString& m :
                 QDir(log + QLatin1Char('/') + y).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                if (!twoDigits.match(m).hasMatch())
                    continue;
                const QString month = log + QLatin1Char('/') + y + QLatin1Char('/') + m;
                for (const QString& d : QDir(month).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                    if (twoDigits.match(d).hasMatch())
                        day(month + QLatin1Char('/') + d + QLatin1Char('/'),
                            QStringLiteral("\\Data\\Log\\%1\\%2\\%3\\").arg(y, m, d));
                }
            }
        }
        // Calls kept in the store's own folder, whose day folder took no file.
        const QString store = options_.appFolder + QStringLiteral("/Data/");
        for (const QString& name :
             QDir(store).entryList({QLatin1Char('*') + kPendingCall}, QDir::Files | QDir::Hidden)) {
            const QString message = name.mid(1, name.size() - 6);
            if (!name.startsWith(QLatin1Char('.')) || !CallSlots::isPlainName(message))
                continue;
            const auto call = readCall(store + name);
            const QString key = call ? dayFolderKey(call->record.CallDate.text()) : QString();
            const auto folder = key.isEmpty() ? std::nullopt : nativePath(options_.appFolder, key);
            if (!folder) {
                QFile::remove(store + name);
                continue;
            }
            one(*folder + QLatin1Char('/'), key, message, store + name, readCall(store + name));
        }
        // Calls kept where they could have no file of their own.
        for (auto kept = slotted_.cbegin(); kept != slotted_.cend(); ++kept) {
            // A file of its own kept it later: that one was entered.
            if (handled_.contains(kept.key())) {
                CallSlots::forget(options_.appFolder, kept.key());
                continue;
            }
            const auto call = decodeCall(kept.value());
            const QString key = call ? dayFolderKey(call->record.CallDate.text()) : QString();
            const auto folder = key.isEmpty() ? std::nullopt : nativePath(options_.appFolder, key);
            if (!folder) {
                CallSlots::forget(options_.appFolder, kept.key());
                continue;
            }
            one(*folder + QLatin1Char('/'), key, kept.key(), QString(), call);
        }
        forgetStrayMarks(store);
        return recovered_;
    }

private:
    void day(const QString& folder, const QString& key) {
        QSet<QString> messages;
        const QStringList found = QDir(folder).entryList(
            {QLatin1Char('*') + kWorking, QLatin1Char('*') + kPendingCall}, QDir::Files | QDir::Hidden);
        for (const QString& name : found) {
            // ".<message file>.part" and ".<message file>.call".
            if (name.startsWith(QLatin1Char('.')) && name.size() > 6 &&
                CallSlots::isPlainName(name.mid(1, name.size() - 6)))
                messages.insert(name.mid(1, name.size() - 6));
        }
        for (const QString& message : messages)
            one(folder, key, message, folder + pendingCallName(message), keptCall(folder, message));
        forgetStrayMarks(folder);
    }

    // Marks whose call went (a service that ended between the two).
    void forgetStrayMarks(const QString& folder) {
        const QString store = options_.appFolder + QStringLiteral("/Data/");
        for (const QString& name :
             QDir(folder).entryList({QStringLiteral(".*.sent")}, QDir::Files | QDir::Hidden)) {
            const QString message = name.mid(1, name.size() - 6);
            if (!QFileInfo::exists(folder + pendingCallName(message)) &&
                !QFileInfo::exists(store + pendingCallName(message)) && !slotted_.contains(message))
                QFile::remove(folder + name);
        }
    }

    // pending names the call's file; empty for a call kept in a slot.
    void one(const QString& folder, const QString& key, const QString& message, const QString& pending,
             const std::optional<KeptCall>& kept) {
        // Kept twice (a day folder and the store's, say): entered and handed on once.
        if (handled_.contains(message)) {
            if (!pending.isEmpty())
                QFile::remove(pending);
            return;
        }
        handled_.insert(message);
        const QString working = folder + workingName(message);
        const QString final = folder + message;

        // The file held for the message under both its names before the
        // answer: the working name is the recording's.
        if (sameFile(QFile::encodeName(working), QFile::encodeName(final)))
            QFile::remove(final);
        // One that nothing was recorded into, or that a power cut before the
        // recording's first sync left empty, goes with the room it held (the
        // reserve makes it again): nothing said is lost with it.
        if (isPlainFile(working) && QFileInfo(working).size() == 0)
            QFile::remove(working);
        bool unreadable = false;
        if (isPlainFile(working)) {
            const int repaired = wave::repairWaveFile(working);
            const bool renamed =
                repaired == wave::result::kOk &&
                ::rename(QFile::encodeName(working).constData(), QFile::encodeName(final).constData()) == 0;
            // Made in the room set aside for a message, it holds that room
            // past its end until cut back to its length.
            SpaceReserve::giveBackRoom(renamed ? final : working);
            if (!renamed) {
                unreadable = true;
                const QString reason =
                    repaired == wave::result::kOk ? errnoText(errno) : wave::ErrorText(repaired);
                const QString moved = recycle(options_.appFolder, working, message);
                mdlLog::WriteSysLog(QStringLiteral("The message being recorded when the service ended cannot "
                                                   "be read (") +
                                        reason + QStringLiteral("): ") +
                                        (moved.isEmpty()
                                             ? QStringLiteral("it stays as ") + working
                                             : QStringLiteral("it was moved to \\Data\\Recycle\\") + moved),
                                    repaired, kSource);
            }
        }

        if (!kept) {
            if (QFileInfo::exists(final))
                mdlLog::WriteSysLog(QStringLiteral("A message was recovered without its call's details: ") +
                                        key + message,
                                    0, kSource);
            drop(message, pending);
            return;
        }

        CallRecord record = kept->record;
        const QString type = record.CallType.text();
        // A call kept from its answer on may have ended before any recording.
        QString how = unreadable             ? QStringLiteral("without its message, which could not be read")
                      : hasMessageFile(type) ? QStringLiteral("with no message long enough to keep")
                                             : QStringLiteral("without a message");
        long long seconds = 0;
        if (hasMessageFile(type) && isPlainFile(final)) {
            wave::WaveFileInfo info;
            if (wave::readWaveFileInfo(final, info) == wave::result::kOk)
                seconds = info.Length;
        }
        // Kept as the call would have been had it ended on the line.
        const mdlCalls::CallFinal ending = mdlCalls::finalOfCall(
            {type, seconds, options_.keepRecordingsAbove, options_.messagesOnly, !kept->listed});
        if (ending.keepsRecording) {
            record.MsgLength = wave::SecondsToText(seconds);
            how = QStringLiteral("with its message of ") + record.MsgLength.text();
        } else if (hasMessageFile(type)) {
            // As at the end of a call: a recording not kept goes.
            QFile::remove(final);
        }
        record.CallType = ending.type;
        // A call whose end began handing it on had ended: it is finished
        // without a word of its being cut off.
        const bool ended = ForwardMarks::any(folder, message);
        if (!ending.kept) {
            if (ended) {
                handOn(record, folder, message, pending, false);
                return;
            }
            mdlLog::WriteSysLog(
                QStringLiteral("The call of ") + describe(record) +
                    QStringLiteral(", cut off when the service ended, had no recording to keep"),
                0, kSource);
            handOn(record, folder, message, pending, false);
            return;
        }
        // The service may have ended, or the disk filled, after the record
        // was written: what is there already is not written again.
        QString error;
        bool entered = false;
        if (!enterKept(record, key, ending.recent, options_.listLimit, &error, &entered)) {
            mdlLog::WriteSysLog(QStringLiteral("The call of ") + describe(record) +
                                    QStringLiteral(" cut off when the service ended cannot be entered in ") +
                                    key + QStringLiteral(" (") + error + QLatin1Char(')'),
                                0, kSource);
            // Tried again while the service runs, and at the next start.
            if (options_.unwritten)
                options_.unwritten->add({record, key, ending.recent, folder, message});
            if (options_.recovered)
                options_.recovered->push_back({record, folder, message, true});
            return;
        }
        // Its end had entered it whole before the service ended.
        if (entered) {
            handOn(record, folder, message, pending, false);
            return;
        }
        mdlLog::WriteSysLog(QStringLiteral("Recovered the call of ") + describe(record) +
                                QStringLiteral(", cut off when the service ended, ") + how,
                            0, kSource);
        handOn(record, folder, message, pending, false);
        ++recovered_;
    }

    // The call's mail and program are still to go: its pending file stays
    // with them until they have.
    void handOn(const CallRecord& record, const QString& folder, const QString& message,
                const QString& pending, bool waitsForDisk) {
        if (!options_.recovered) {
            drop(message, pending);
            ForwardMarks::forget(folder, message);
            return;
        }
        options_.recovered->push_back({record, folder, message, waitsForDisk});
    }

    // The call kept for a message of the day folder: in its file, else in a slot.
    std::optional<KeptCall> keptCall(const QString& folder, const QString& message) const {
        if (auto kept = readCall(folder + pendingCallName(message)))
            return kept;
        if (const auto slot = slotted_.constFind(message); slot != slotted_.cend())
            return decodeCall(slot.value());
        return std::nullopt;
    }

    void drop(const QString& message, const QString& pending) {
        if (!pending.isEmpty())
            QFile::remove(pending);
        CallSlots::forget(options_.appFolder, message);
    }

    const RecoveryOptions& options_;
    // Calls kept in slots, by message file.
    QHash<QString, QByteArray> slotted_;
    QSet<QString> handled_;
    int recovered_ = 0;
};

} // namespace

QString workingName(const QString& messageFile) {
    return QLatin1Char('.') + messageFile + kWorking;
}

QString pendingCallName(const QString& messageFile) {
    return QLatin1Char('.') + messageFile + kPendingCall;
}

bool keepCall(const QString& dayFolder, const QString& messageFile, const CallRecord& call, bool listed,
              QString* error, CallSlots::Where* where) {
    QByteArray bytes = call.encode();
    if (!listed)
        bytes.append('U');
    const QString app = appFolder();
    const auto kept = [&](CallSlots::Where at) {
        // What an earlier keeping of the call left elsewhere is out of date.
        if (at == CallSlots::Where::Disk)
            CallSlots::forget(app, messageFile);
        if (where)
            *where = at;
        return true;
    };
    QByteArray path = QFile::encodeName(dayFolder + pendingCallName(messageFile));
    int code = writeKept(path, bytes);
    if (code == 0)
        return kept(CallSlots::Where::Disk);
    if (!noRoom(code)) {
        // The day folder takes no file (read-only, not there): the store's
        // own folder keeps the call.
        const QByteArray store =
            QFile::encodeName(app + QStringLiteral("/Data/") + pendingCallName(messageFile));
        const int stored = writeKept(store, bytes);
        if (stored == 0)
            return kept(CallSlots::Where::Disk);
        if (noRoom(stored)) {
            path = store;
            code = stored;
        }
    }
    // A disk out of room or out of files: a file of the reserve becomes the
    // call's, with the block it holds.
    struct stat st {};
    if (noRoom(code) && ::lstat(path.constData(), &st) != 0 && SpaceReserve::takeFile(app, path))
        code = writeKept(path, bytes, true);
    if (code == 0)
        return kept(CallSlots::Where::Disk);
    // None left: a slot of the reserve's, before the room set aside for
    // the next caller's message is given up.
    if (CallSlots::keepInSlot(app, messageFile, bytes)) {
        if (where)
            *where = CallSlots::Where::Disk;
        return true;
    }
    // Still no room: the reserve gives back a block at a time.
    for (int given = 0; noRoom(code) && given < 8 && SpaceReserve::release(app); ++given)
        code = writeKept(path, bytes);
    if (code == 0)
        return kept(CallSlots::Where::Disk);
    // Nothing on the disk takes it: the runtime folder keeps it past a kill.
    if (CallSlots::keepInRuntimeFolder(app, messageFile, bytes))
        return kept(CallSlots::Where::RuntimeFolder);
    if (where)
        *where = CallSlots::Where::Nowhere;
    if (error)
        *error = errnoText(code);
    return false;
}

bool finish(const QString& dayFolder, const QString& messageFile) {
    const QByteArray working = QFile::encodeName(dayFolder + workingName(messageFile));
    const QByteArray final = QFile::encodeName(dayFolder + messageFile);
    if (sameFile(working, final))
        return ::unlink(working.constData()) == 0;
    return ::rename(working.constData(), final.constData()) == 0;
}

void forgetWorkingName(const QString& dayFolder, const QString& messageFile) {
    const QByteArray working = QFile::encodeName(dayFolder + workingName(messageFile));
    if (sameFile(working, QFile::encodeName(dayFolder + messageFile)))
        ::unlink(working.constData());
}

void forget(const QString& dayFolder, const QString& messageFile) {
    // The call first: marks that outlive it are stray, while a call that
    // outlived its marks would be handed on again.
    // Only a call its day folder could not take was kept in the store's folder.
    if (::unlink(QFile::encodeName(dayFolder + pendingCallName(messageFile)).constData()) != 0)
        ::unlink(QFile::encodeName(appFolder() + QStringLiteral("/Data/") + pendingCallName(messageFile))
                     .constData());
    CallSlots::forget(appFolder(), messageFile);
    mdlCalls::crashPoint("pending-call-forgotten");
    ForwardMarks::forget(dayFolder, messageFile);
}

void HandOff::done() {
    if (steps_.fetch_sub(1) == 1 && !keep_)
        forget(dayFolder_, pendingName_);
}

bool enterKept(const CallRecord& call, const QString& folderKey, bool listed, long listLimit, QString* error,
               bool* entered) {
    // A day folder that could not be made when the call came is made now.
    if (const auto folder = nativePath(appFolder(), folderKey); folder && !QFileInfo(*folder).isDir())
        QDir().mkpath(*folder);
    const int number = mdlCalls::FindCallRecord(folderKey, call);
    if (entered)
        *entered = false;
    if (number == 0) {
        const mdlCalls::CallEntry entry = mdlCalls::EnterCallRecord(call, folderKey, !listed, listLimit);
        if (!entry.done() && error)
            *error = entry.error;
        return entry.done();
    }
    if (!listed || mdlCalls::LastListNames(number, folderKey)) {
        if (entered)
            *entered = true;
        return true;
    }
    return mdlCalls::AddToLastList(number, folderKey, listLimit, error);
}

QString dayFolderKey(const QString& callDate) {
    const auto day = parseShortDate(callDate);
    if (!day)
        return QString();
    return QStringLiteral("\\Data\\Log\\%1\\%2\\%3\\")
        .arg(day->year(), 4, 10, QLatin1Char('0'))
        .arg(day->month(), 2, 10, QLatin1Char('0'))
        .arg(day->day(), 2, 10, QLatin1Char('0'));
}

int Recover(const RecoveryOptions& options) {
    return Recovery(options).run();
}

} // namespace zolt::service::PendingMessages
