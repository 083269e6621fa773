#include "service/PendingMessages.h"

#include "calldata/mdlCalls.h"
#include "platform/wave/WaveFileInfo.h"
#include "platform/wave/WaveRepair.h"
#include "platform/wave/WaveResult.h"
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

std::optional<CallRecord> readCall(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto call = CallRecord::decode(file.read(CallRecord::kSize + 1));
    if (!call || !call->isValid())
        return std::nullopt;
    return call;
}

bool alreadyRecorded(const QString& dayKey, const CallRecord& call) {
    mdlCalls::CallRecordReader reader;
    CallRecord r;
    for (int n = 1; reader.read(r, dayKey, n); ++n) {
        if (r.CallerName == call.CallerName && r.CallerNumber == call.CallerNumber &&
            r.CallDate == call.CallDate && r.CallTime == call.CallTime)
            return true;
    }
    return false;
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
        return recovered_;
    }

private:
    void day(const QString& folder, const QString& key) {
        QSet<QString> messages;
        const QStringList found = QDir(folder).entryList(
            {QLatin1Char('*') + kWorking, QLatin1Char('*') + kPendingCall}, QDir::Files | QDir::Hidden);
        for (const QString& name : found) {
            // ".<message file>.part" and ".<message file>.call".
            if (name.startsWith(QLatin1Char('.')) && name.size() > 6)
                messages.insert(name.mid(1, name.size() - 6));
        }
        for (const QString& message : messages)
            one(folder, key, message);
    }

    void one(const QString& folder, const QString& key, const QString& message) {
        const QString working = folder + workingName(message);
        const QString pending = folder + pendingCallName(message);
        const QString final = folder + message;
        const auto call = readCall(pending);

        bool unreadable = false;
        if (QFileInfo::exists(working)) {
            const int repaired = wave::repairWaveFile(working);
            const bool renamed =
                repaired == wave::result::kOk &&
                ::rename(QFile::encodeName(working).constData(), QFile::encodeName(final).constData()) == 0;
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

        if (!call) {
            if (QFileInfo::exists(final))
                mdlLog::WriteSysLog(QStringLiteral("A message was recovered without its call's details: ") +
                                        key + message,
                                    0, kSource);
            QFile::remove(pending);
            return;
        }

        CallRecord record = *call;
        const QString type = record.CallType.text();
        // A call kept from its answer on may have ended before any recording.
        QString kept = unreadable             ? QStringLiteral("without its message, which could not be read")
                       : hasMessageFile(type) ? QStringLiteral("with no message long enough to keep")
                                              : QStringLiteral("without a message");
        if (hasMessageFile(type)) {
            wave::WaveFileInfo info;
            const long long seconds =
                wave::readWaveFileInfo(final, info) == wave::result::kOk ? info.Length : 0;
            const long long keepAbove = type == QLatin1String("2") ? 1 : options_.keepRecordingsAbove;
            if (seconds > keepAbove) {
                record.MsgLength = wave::SecondsToText(seconds);
                kept = QStringLiteral("with its message of ") + record.MsgLength.text();
            } else {
                record.CallType = QStringLiteral("0");
            }
        }
        const QString finalType = record.CallType.text();
        if (options_.messagesOnly && (finalType == QLatin1String("0") || finalType == QLatin1String("1"))) {
            // Such a call is not kept when it ends either.
            mdlLog::WriteSysLog(
                QStringLiteral("The call of ") + describe(record) +
                    QStringLiteral(", cut off when the service ended, had no recording to keep"),
                0, kSource);
            QFile::remove(pending);
            return;
        }
        // The service may have ended after the record was written.
        if (!alreadyRecorded(key, record)) {
            if (mdlCalls::AddCallRecord(record, key, false, options_.listLimit) == 0) {
                mdlLog::WriteSysLog(
                    QStringLiteral("The call of ") + describe(record) +
                        QStringLiteral(" cut off when the service ended cannot be entered in ") + key,
                    0, kSource);
                return; // tried again at the next start
            }
        }
        mdlLog::WriteSysLog(QStringLiteral("Recovered the call of ") + describe(record) +
                                QStringLiteral(", cut off when the service ended, ") + kept,
                            0, kSource);
        QFile::remove(pending);
        ++recovered_;
    }

    const RecoveryOptions& options_;
    int recovered_ = 0;
};

} // namespace

QString workingName(const QString& messageFile) {
    return QLatin1Char('.') + messageFile + kWorking;
}

QString pendingCallName(const QString& messageFile) {
    return QLatin1Char('.') + messageFile + kPendingCall;
}

bool keepCall(const QString& dayFolder, const QString& messageFile, const CallRecord& call) {
    const QByteArray path = QFile::encodeName(dayFolder + pendingCallName(messageFile));
    // Written over in place, never emptied first: a service that dies in the
    // middle finds the call as it was kept before, or as it is kept now.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray bytes = call.encode();
    struct stat st {};
    bool written =
        ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) == bytes.size() && ::fstat(fd, &st) == 0;
    if (written && st.st_size > bytes.size())
        written = ::ftruncate(fd, bytes.size()) == 0;
    ::close(fd);
    if (!written)
        ::unlink(path.constData());
    return written;
}

bool finish(const QString& dayFolder, const QString& messageFile) {
    return ::rename(QFile::encodeName(dayFolder + workingName(messageFile)).constData(),
                    QFile::encodeName(dayFolder + messageFile).constData()) == 0;
}

void forget(const QString& dayFolder, const QString& messageFile) {
    QFile::remove(dayFolder + pendingCallName(messageFile));
}

int Recover(const RecoveryOptions& options) {
    return Recovery(options).run();
}

} // namespace zolt::service::PendingMessages
