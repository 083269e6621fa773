/*
 * Fixture helpers for the full-disk tests: mountDisk places a small disk under the installation
 * and only then runs the base setup, and the others tighten the message limits and read back the
 * recent-calls lines and leftover files of the call store.
 */
#include "tests/system/greeting/FullDiskSystem.h"

#include <QDir>
#include <QDirIterator>

namespace zolt::test {

void FullDiskSystemTest::mountDisk(const QString& relative, qint64 files, SmallDisk::Kind kind) {
    const qint64 bytes = (kind == SmallDisk::Kind::Ext4 ? 8 : 4) * 1024 * 1024;
    disk_ = std::make_unique<SmallDisk>(relative.isEmpty() ? home.path() : home.file(relative), bytes, files,
                                        kind);
    // A disk that cannot be made skips the test; one made but with a reason reported fails it.
    if (!disk_->ok())
        GTEST_SKIP() << disk_->reason().toStdString();
    ASSERT_TRUE(disk_->reason().isEmpty()) << disk_->reason().toStdString();
    GreetingSystemTest::SetUp();
}

void FullDiskSystemTest::quickAnswering() {
    GreetingSystemTest::quickAnswering();
    setAnswering(QStringLiteral("chkMaxRec"), QStringLiteral("1"));
    setAnswering(QStringLiteral("txtRecLong"), QStringLiteral("0.15"));
}

QSet<QString> FullDiskSystemTest::listed() const {
    const QStringList lines = lastList();
    return QSet<QString>(lines.cbegin(), lines.cend());
}

QSet<QString> FullDiskSystemTest::firstRecords(int n) const {
    QSet<QString> lines;
    for (int i = 1; i <= n; ++i)
        lines.insert(QString::number(i) + QLatin1Char(':') + kDayKey);
    return lines;
}

QStringList FullDiskSystemTest::pendingFiles() const {
    QStringList found;
    // Hidden `.*.call` and `.*.part` files, searched in every subfolder of Data.
    QDirIterator it(home.file(QStringLiteral("Data")), {".*.call", ".*.part"}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

} // namespace zolt::test
