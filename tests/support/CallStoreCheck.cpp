#include "tests/support/CallStoreCheck.h"

#include "tests/support/TempInstall.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSet>

namespace zolt::test {

// Every field is fixed except name and time, so each call gets its own message file name.
CallRecord sampleCall(const QString& name, const QString& time) {
    CallRecord r;
    r.Emergency = QStringLiteral("0");
    r.CallType = QStringLiteral("2");
    r.CallerName = name;
    r.CallerNumber = QStringLiteral("555");
    r.CallDate = QStringLiteral("12/13/2026");
    r.CallTime = time;
    r.MsgLength = QStringLiteral("0:00:15");
    r.LineIndex = QStringLiteral("0");
    r.ReadMark = QStringLiteral("0");
    r.Response = QStringLiteral("Answering machine");
    return r;
}

void putCalls(const QString& home, const QString& key, const std::vector<CallRecord>& calls) {
    QString relative = key;
    // The key is appended to home directly, so it must start with a separator.
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QDir dir(home + relative);
    QDir().mkpath(dir.path());
    QByteArray records;
    for (const CallRecord& r : calls) {
        records += r.encode();
        // A wave is written for every record, whatever its type. Its content is "RIFF" followed by
        // the caller's name.
        QFile wave(dir.filePath(MessageFileName(r)));
        if (wave.open(QIODevice::WriteOnly))
            wave.write("RIFF" + r.CallerName.bytes());
    }
    QFile data(dir.filePath(QStringLiteral("Data")));
    // Truncate leaves Data holding exactly these records, and an empty list leaves it empty.
    if (data.open(QIODevice::WriteOnly | QIODevice::Truncate))
        data.write(records);
}

std::map<QString, StoredFolder> storedCalls(const QString& home, QStringList* problems) {
    std::map<QString, StoredFolder> out;
    // Data itself comes first, then every folder below it at any depth.
    QStringList folders{home + QStringLiteral("/Data")};
    QDirIterator dirs(folders.first(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (dirs.hasNext())
        folders << dirs.next();
    for (const QString& path : folders) {
        // For example, home/Data/2026/12 becomes "\Data\2026\12\".
        QString key = QLatin1Char('\\') + QDir(home).relativeFilePath(path) + QLatin1Char('\\');
        key.replace(QLatin1Char('/'), QLatin1Char('\\'));
        const QDir dir(path);
        // Intent and .copying files still present are reported for every folder, even one left out
        // of the map.
        for (const QString& left : dir.entryList(
                 {QStringLiteral(".Data.intent*"), QStringLiteral("*.copying")}, QDir::Files | QDir::Hidden))
            *problems << key + left + QStringLiteral(" is left behind");
        const QStringList waves = dir.entryList({QStringLiteral("*.wav")}, QDir::Files);
        QFile data(dir.filePath(QStringLiteral("Data")));
        const QByteArray bytes = data.open(QIODevice::ReadOnly) ? data.readAll() : QByteArray();
        // A folder with neither one whole record nor any wave is left out of the map.
        if (bytes.size() < CallRecord::kSize && waves.isEmpty())
            continue;
        StoredFolder& folder = out[key];
        QSet<QString> named;
        // Only whole records are read, so trailing bytes shorter than kSize are ignored. A record
        // that does not decode is skipped without a problem.
        for (qsizetype at = 0; at + CallRecord::kSize <= bytes.size(); at += CallRecord::kSize) {
            const auto rec = CallRecord::decode(bytes.mid(at, CallRecord::kSize));
            if (!rec)
                continue;
            folder.callers << rec->CallerName.text();
            // Every decoded caller is listed, but only types that have a message file must have
            // their wave.
            if (!hasMessageFile(rec->CallType.text()))
                continue;
            named.insert(MessageFileName(*rec));
            if (!waves.contains(MessageFileName(*rec)))
                *problems << key + MessageFileName(*rec) + QStringLiteral(" is gone");
        }
        // Each wave that no record names is reported.
        for (const QString& wave : waves) {
            if (!named.contains(wave))
                *problems << key + wave + QStringLiteral(" is named by no record");
        }
        folder.recordings = int(waves.size());
    }
    return out;
}

bool copyCallStore(const QString& home) {
    const QString data = home + QStringLiteral("/Data");
    const QString before = data + QStringLiteral(".before");
    // The && stops at the first failing step, which can leave Data.before behind.
    return QDir().rename(data, before) && copyTree(before, data) && QDir(before).removeRecursively();
}

bool runCallMover(const QString& home, const QStringList& args, const QString& crashAt) {
    QProcess mover;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZOLT_HOME"), home);
    // The inherited crash point is removed, so a run without crashAt cannot crash because of the
    // parent's environment.
    env.remove(QStringLiteral("ZOLT_TEST_CRASH_AT"));
    if (!crashAt.isEmpty())
        env.insert(QStringLiteral("ZOLT_TEST_CRASH_AT"), crashAt);
    mover.setProcessEnvironment(env);
    mover.start(QStringLiteral(ZOLT_CALL_MOVER), args);
    // The mover has at most 60 seconds; past that the run counts as failed.
    if (!mover.waitForFinished(60000))
        return false;
    // Without a crash point, success is a normal exit with code 0. With one, only a crash exit
    // counts.
    if (crashAt.isEmpty())
        return mover.exitStatus() == QProcess::NormalExit && mover.exitCode() == 0;
    return mover.exitStatus() == QProcess::CrashExit;
}

} // namespace zolt::test
