/*
 * Checks the contacts writers against the bytes of one Contactes file in a fresh temporary
 * installation folder. Append, rewrite and remove each take the folder path, and rewrite and
 * remove also take a 1-based record number. After each call the file is read back whole and
 * compared with joined encode() results. Records are fixed size, so a torn tail is made by cutting
 * one encoded record short. The fixture makes a new temporary folder and Data folder for each
 * test, so no test sees another's file.
 */
#include "common/ContactRecord.h"
#include "common/ContactsFile.h"
#include "common/RecordFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zolt;

namespace {

// Name, number and notes all differ between the three fixture records, so any shifted or swapped
// record changes the compared bytes.
ContactRecord contact(const char* name, const char* number) {
    ContactRecord r;
    r.ContactName = QString::fromLatin1(name);
    r.CallerNumber = QString::fromLatin1(number);
    r.AnsweringMode = ContactAnswerMode::AsDefault;
    r.Notes = QStringLiteral("notes of ") + QString::fromLatin1(name);
    return r;
}

class ContactsWritersTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(app_.path() + QStringLiteral("/Data"))); }
    QString file() const { return app_.path() + QStringLiteral("/Data/Contactes"); }
    // Gives "<missing>" when the file cannot be opened, so a missing file never compares equal to
    // an empty one.
    QByteArray bytes() const {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void write(const QByteArray& content) const {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

    QTemporaryDir app_;
    const ContactRecord ann_ = contact("Ann", "100");
    const ContactRecord bob_ = contact("Bob", "200");
    const ContactRecord cid_ = contact("Cid", "300");
};

TEST_F(ContactsWritersTest, AppendCreatesTheFileAndAddsAtTheEnd) {
    EXPECT_EQ(contacts::append(app_.path(), ann_), 1);
    EXPECT_EQ(contacts::append(app_.path(), bob_), 2);
    EXPECT_EQ(bytes(), ann_.encode() + bob_.encode());
}

TEST_F(ContactsWritersTest, AppendOverwritesATornTail) {
    // 700 bytes is less than one encoded record (1794 bytes, as the size checks below show). Bob
    // is therefore a torn tail that the append overwrites, which is why Cid gets number 2.
    write(ann_.encode() + bob_.encode().left(700));
    EXPECT_EQ(contacts::append(app_.path(), cid_), 2);
    EXPECT_EQ(bytes(), ann_.encode() + cid_.encode());
}

TEST_F(ContactsWritersTest, RewriteChangesOnlyItsRecord) {
    write(ann_.encode() + bob_.encode() + cid_.encode());
    ContactRecord changed = bob_;
    changed.CallerNumber = QStringLiteral("999");
    EXPECT_TRUE(contacts::rewrite(app_.path(), 2, changed));
    EXPECT_EQ(bytes(), ann_.encode() + changed.encode() + cid_.encode());
    // Only existing records are rewritten: an edit never appends.
    EXPECT_FALSE(contacts::rewrite(app_.path(), 4, changed));
    EXPECT_FALSE(contacts::rewrite(app_.path(), 0, changed));
    // The refused edits leave three whole records of 1794 bytes each.
    EXPECT_EQ(bytes().size(), 3 * 1794);
}

TEST_F(ContactsWritersTest, RemoveShiftsTheLaterRecordsUp) {
    struct Case {
        const char* name;
        QByteArray before;
        int n;
        bool removed;
        QByteArray after;
    } cases[] = {
        {"First of three", ann_.encode() + bob_.encode() + cid_.encode(), 1, true,
         bob_.encode() + cid_.encode()},
        {"Middle of three", ann_.encode() + bob_.encode() + cid_.encode(), 2, true,
         ann_.encode() + cid_.encode()},
        {"Last of three", ann_.encode() + bob_.encode() + cid_.encode(), 3, true,
         ann_.encode() + bob_.encode()},
        {"The only one", ann_.encode(), 1, true, QByteArray()},
        {"Record 0", ann_.encode() + bob_.encode() + cid_.encode(), 0, false,
         ann_.encode() + bob_.encode() + cid_.encode()},
        {"Past the last", ann_.encode() + bob_.encode() + cid_.encode(), 4, false,
         ann_.encode() + bob_.encode() + cid_.encode()},
        {"Torn tail goes", ann_.encode() + bob_.encode() + QByteArray(100, 'x'), 1, true, bob_.encode()},
    };
    // Each case writes its own starting bytes first, so no case depends on what the one before
    // left.
    for (const Case& c : cases) {
        write(c.before);
        // In the last case the 100-byte torn tail goes with the removal of record 1, leaving only
        // Bob's whole record.
        EXPECT_EQ(contacts::remove(app_.path(), c.n), c.removed) << c.name;
        EXPECT_EQ(bytes(), c.after) << c.name;
    }
}

TEST_F(ContactsWritersTest, RemoveReplacesTheFileAndKeepsItsMode) {
    write(ann_.encode() + bob_.encode() + cid_.encode());
    ASSERT_TRUE(QFile::setPermissions(file(), QFile::ReadOwner | QFile::WriteOwner));
    const QFileInfo before(file());
    ASSERT_TRUE(contacts::remove(app_.path(), 2));
    // 3588 is two records of 1794 bytes: only Bob is gone.
    EXPECT_EQ(QFileInfo(file()).size(), 3588);
    // The 0x0FFF mask compares the Qt user, group and other permission flags and leaves the owner
    // flags out.
    EXPECT_EQ(QFileInfo(file()).permissions() & 0x0FFF, before.permissions() & 0x0FFF);
    // Rewriters queue on a lock file beside it; no temporary file stays behind.
    const QStringList left = QDir(app_.path() + QStringLiteral("/Data"))
                                 .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    // Sorted by name, the lock file comes first because it starts with a dot.
    EXPECT_EQ(left, (QStringList{QStringLiteral(".Contactes.lock"), QStringLiteral("Contactes")}));
}

TEST_F(ContactsWritersTest, MissingFileRemovesNothingAndRewritesNothing) {
    EXPECT_FALSE(contacts::remove(app_.path(), 1));
    EXPECT_FALSE(contacts::rewrite(app_.path(), 1, ann_));
    // The expected bytes are empty, not "<missing>": after both refused calls the file exists but
    // holds no records.
    EXPECT_EQ(bytes(), QByteArray());
}

} // namespace
