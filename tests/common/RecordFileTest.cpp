/*
 * Exercises the fixed-size record helpers on files in a temporary directory, using 467-byte
 * records numbered from 1. LockedFile opens and locks a file, and the records functions count,
 * read, write and append whole records through it, treating bytes past the last whole record as a
 * torn tail. Text files are read whole, read by leading lines, or rewritten by staging new content
 * beside the file and renaming it over, with a lock file queueing rewriters. RecordBlocks takes
 * over a locked file, counts its records once and then reads blocks without holding the lock.
 * Pipes, links and multi-part names are refused.
 */
#include "common/RecordFile.h"
#include "tests/support/PipeInPlace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

using namespace zolt;
using records::LockedFile;

namespace {

// Record length for every test; the lengths below are multiples of it or a multiple plus a tail,
// e.g. 1401 = 3 * 467 and 1868 = 4 * 467.
constexpr int kSize = 467;

class RecordFileTest : public testing::Test {
protected:
    QString path(const char* name = "Data") const {
        return dir_.path() + QLatin1Char('/') + QLatin1String(name);
    }
    // Replaces the whole file; a fatal ASSERT inside this void helper ends only the helper, not
    // the calling test.
    void write(const QByteArray& bytes, const char* name = "Data") const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray read(const char* name = "Data") const {
        QFile f(path(name));
        // A file that cannot be opened reads as empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QByteArray record(char c) { return QByteArray(kSize, c); }

    QTemporaryDir dir_;
};

TEST_F(RecordFileTest, CountIsWholeRecordsOnly) {
    struct Case {
        qint64 length;
        int count;
    } cases[] = {{0, 0}, {466, 0}, {467, 1}, {1400, 2}, {1401, 3}, {1500, 3}, {1868, 4}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(records::recordCount(c.length, kSize), c.count) << c.length;
}

// appendRecord returns the new record's number and writes it at (number - 1) * kSize, overwriting
// any torn tail. With 1500 bytes, three whole records give number 4 at offset 1401, and the 99
// tail bytes are replaced, leaving 1868.
TEST_F(RecordFileTest, AppendOverwritesATornTail) {
    struct Case {
        const char* name;
        int initialLength;
        int number;
        qint64 finalLength;
    } cases[] = {
        {"Empty file", 0, 1, 467},
        {"Three whole records", 1401, 4, 1868},
        {"Three records and 99 bytes", 1500, 4, 1868},
        {"Two records and a tail of 466 bytes", 1400, 3, 1401},
    };
    for (const auto& c : cases) {
        // Each case starts from a file of 'o' bytes of that case's length.
        write(QByteArray(c.initialLength, 'o'));
        {
            // Opened inside a block so the LockedFile closes, releasing its lock, before the file
            // is read back.
            const auto file =
                LockedFile::open(path(), LockedFile::Open::Existing, LockedFile::Lock::Exclusive);
            ASSERT_TRUE(file) << c.name;
            EXPECT_EQ(records::appendRecord(*file, kSize, record('n')), c.number) << c.name;
        }
        const QByteArray bytes = read();
        // The bytes before the new record must be the untouched old ones. In the 466-byte tail
        // case that is 934 bytes, and the new record then ends the file at 1401.
        const qint64 offset = qint64(c.number - 1) * kSize;
        EXPECT_EQ(bytes.size(), c.finalLength) << c.name;
        EXPECT_EQ(bytes.left(offset), QByteArray(offset, 'o')) << c.name;
        EXPECT_EQ(bytes.mid(offset), record('n')) << c.name;
    }
}

TEST_F(RecordFileTest, ReadsAndWritesStayWithinTheRecords) {
    // Two whole records followed by a 100-byte tail.
    write(record('a') + record('b') + QByteArray(100, 't'));
    const auto file = LockedFile::open(path(), LockedFile::Open::Existing, LockedFile::Lock::Exclusive);
    ASSERT_TRUE(file);
    EXPECT_EQ(records::recordCount(*file, kSize), 2);
    EXPECT_EQ(records::readRecord(*file, kSize, 2), record('b'));
    EXPECT_FALSE(records::readRecord(*file, kSize, 0));
    EXPECT_FALSE(records::readRecord(*file, kSize, 3)) << "a torn tail is not a record";
    EXPECT_EQ(records::readRecords(*file, kSize), record('a') + record('b'));

    EXPECT_TRUE(records::writeRecord(*file, kSize, 1, record('c')));
    // Writes only replace an existing whole record with exactly kSize bytes. Record 4, record 0
    // and a 10-byte record are all refused, and the tail is never extended into a record.
    EXPECT_FALSE(records::writeRecord(*file, kSize, 4, record('d')));
    EXPECT_FALSE(records::writeRecord(*file, kSize, 0, record('d')));
    EXPECT_FALSE(records::writeRecord(*file, kSize, 2, QByteArray(10, 'd')));
    // Only record 1 changed; record b and the 100 tail bytes are as they were.
    EXPECT_EQ(read(), record('c') + record('b') + QByteArray(100, 't'));
}

TEST_F(RecordFileTest, MissingFiles) {
    bool missing = false;
    // Opening an absent file as Existing fails, sets missing and does not create it.
    EXPECT_FALSE(
        LockedFile::open(path(), LockedFile::Open::Existing, LockedFile::Lock::Shared, nullptr, &missing));
    EXPECT_TRUE(missing);
    EXPECT_FALSE(QFile::exists(path()));
    // Reading a missing text file gives empty content and also creates nothing.
    EXPECT_EQ(records::readTextFile(path()), QByteArray());
    EXPECT_FALSE(QFile::exists(path()));

    QString error;
    // Create in a folder that does not exist fails, and the error text names the path.
    EXPECT_FALSE(LockedFile::open(dir_.path() + QStringLiteral("/no/such/Data"), LockedFile::Open::Create,
                                  LockedFile::Lock::Exclusive, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("/no/such/Data"))) << qPrintable(error);
}

TEST_F(RecordFileTest, TextRewriteGoesThroughARename) {
    write("1:a\r\n", "Last");
    // A mode unlike the default, to check that the rewrite carries it over to the replacement.
    ASSERT_EQ(::chmod(QFile::encodeName(path("Last")).constData(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path("Last")).constData(), &before), 0);

    QByteArray seen;
    // The callback receives the current content and returns the complete new content.
    ASSERT_TRUE(records::updateTextFile(path("Last"), [&](const QByteArray& current) {
        seen = current;
        return QByteArray("2:b\r\n") + current;
    }));
    EXPECT_EQ(seen, QByteArray("1:a\r\n"));
    EXPECT_EQ(read("Last"), QByteArray("2:b\r\n1:a\r\n"));

    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path("Last")).constData(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not written in place";
    EXPECT_EQ(after.st_mode & 0777, 0640u);
    // No temporary file is left; rewriters queue on the lock file beside it.
    EXPECT_EQ(records::rewriteLockPath(path("Last")), path(".Last.lock"));
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral(".Last.lock"), QStringLiteral("Last")}));

    // A file that does not exist yet is rewritten starting from empty content.
    ASSERT_TRUE(
        records::updateTextFile(path("New"), [](const QByteArray& current) { return current + "x"; }));
    EXPECT_EQ(read("New"), QByteArray("x"));
    // A new file is its owner's alone, whatever the mask.
    struct stat made {};
    ASSERT_EQ(::stat(QFile::encodeName(path("New")).constData(), &made), 0);
    EXPECT_EQ(made.st_mode & 0777, 0600u);
}

// A rewrite killed with its new content beside the file leaves that
// temporary; the next rewrite of the file removes it, and nothing else.
TEST_F(RecordFileTest, TheNextRewriteRemovesWhatAKilledOneLeft) {
    write("1:a\r\n", "Last");
    // Names shaped like temporaries, but with a non-hex suffix or belonging to another file; the
    // next rewrite of Last must leave both alone.
    write("", ".Last.notahex!");
    write("", ".Data.0badc0de");
    // The child stages a rewrite and kills itself with SIGKILL before committing it; SIGTERM
    // instead tells the parent that staging failed.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto staged = records::StagedRewrite::stage(
            path("Last"), [](const QByteArray& current) { return "2:b\r\n" + current; });
        ::kill(::getpid(), staged ? SIGKILL : SIGTERM);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Only a SIGKILL death shows the child got as far as a staged temporary.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child staged nothing";
    QStringList left =
        QDir(dir_.path()).entryList({QStringLiteral(".Last.????????")}, QDir::Files | QDir::Hidden);
    left.removeOne(QStringLiteral(".Last.notahex!"));
    ASSERT_EQ(left.size(), 1) << qPrintable(left.join(u' '));
    // The killed rewrite's new content sits in the temporary, while Last still holds the old
    // content.
    EXPECT_EQ(read(qPrintable(left[0])), QByteArray("2:b\r\n1:a\r\n"));
    EXPECT_EQ(read("Last"), QByteArray("1:a\r\n"));

    ASSERT_TRUE(
        records::updateTextFile(path("Last"), [](const QByteArray& current) { return "3:c\r\n" + current; }));
    // The next rewrite starts from Last's content, not the orphan's, and removes only that orphan.
    EXPECT_EQ(read("Last"), QByteArray("3:c\r\n1:a\r\n"));
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral(".Data.0badc0de"), QStringLiteral(".Last.lock"),
                           QStringLiteral(".Last.notahex!"), QStringLiteral("Last")}));
}

TEST_F(RecordFileTest, AWaiterLocksTheFileThatReplacedTheOneItWaitedFor) {
    write("old", "Last");
    // Holds the exclusive lock on the old file so the waiter's open blocks.
    auto holder = LockedFile::open(path("Last"), LockedFile::Open::Existing, LockedFile::Lock::Exclusive);
    ASSERT_TRUE(holder);

    QByteArray waiterSaw;
    std::thread waiter([&] {
        const auto file =
            LockedFile::open(path("Last"), LockedFile::Open::Existing, LockedFile::Lock::Exclusive);
        if (file)
            waiterSaw = file->readAll().value_or("read failed");
    });
    // Give the waiter time to block on the old file; in either order it must
    // end up reading the new one.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    write("new", "Next");
    // Last is replaced by rename while its old file is still locked; that old file moves to Gone.
    ASSERT_TRUE(QFile::rename(path("Last"), path("Gone")));
    ASSERT_TRUE(QFile::rename(path("Next"), path("Last")));
    holder.reset();
    waiter.join();
    // Once unblocked, the waiter must end up reading the file that now has the name Last, not the
    // one it first blocked on.
    EXPECT_EQ(waiterSaw, QByteArray("new"));
}

TEST_F(RecordFileTest, OpenAtReadsAPlainFileButNoLink) {
    write(record('a') + record('b'));
    write(record('x'), "Elsewhere");
    ASSERT_TRUE(QFile::link(path("Elsewhere"), path("Link")));
    // openAt takes a directory descriptor plus a single name within it.
    const int dirFd = ::open(QFile::encodeName(dir_.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd, 0);
    // A plain file in the folder opens with a shared lock and reads like one opened by path.
    const auto file = LockedFile::openAt(dirFd, "Data", LockedFile::Lock::Shared);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(records::readRecords(*file, kSize), std::optional<QByteArray>(record('a') + record('b')));
    struct Case {
        const char* name;
        QByteArray file;
    } const refused[] = {{"a symbolic link", "Link"},
                         {"a missing file", "Nothing"},
                         {"a path", "../Data"},
                         {"the folder itself", "."},
                         {"no name", ""}};
    for (const Case& c : refused)
        EXPECT_FALSE(LockedFile::openAt(dirFd, c.file, LockedFile::Lock::Shared).has_value()) << c.name;
    ::close(dirFd);
}

// A pipe where a file should be (damaged data) is refused at once: opening
// it never waits for a writer that will not come.
TEST_F(RecordFileTest, APipeInAFilesPlaceIsRefusedAtOnce) {
    // PipeInPlace puts a pipe at the Data path. Opening a pipe with no writer can wait, so each
    // call below must fail instead of blocking.
    const test::PipeInPlace pipe(path("Data"));
    ASSERT_TRUE(pipe.made());
    EXPECT_FALSE(LockedFile::open(path("Data"), LockedFile::Open::Existing, LockedFile::Lock::Shared));
    EXPECT_FALSE(LockedFile::open(path("Data"), LockedFile::Open::Create, LockedFile::Lock::Exclusive));
    EXPECT_FALSE(records::readTextFile(path("Data")).has_value());
    EXPECT_FALSE(records::readLeadingLines(path("Data"), 30, 1 << 20).has_value());
    EXPECT_FALSE(records::updateTextFile(path("Data"), [](const QByteArray&) { return QByteArray("x"); }));
    const int dirFd = ::open(QFile::encodeName(dir_.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd, 0);
    EXPECT_FALSE(LockedFile::openAt(dirFd, "Data", LockedFile::Lock::Shared));
    ::close(dirFd);
    // Asked last, once every call above has returned.
    EXPECT_FALSE(pipe.freedAReader());
}

TEST_F(RecordFileTest, LeadingLinesAreReadNoFurtherThanAsked) {
    QByteArray many;
    for (int i = 1; i <= 1000; ++i)
        many += QByteArray::number(i) + ":\\Data\\Saved\\\r\n";
    const QByteArray tenth = QByteArray("10:\\Data\\Saved\\\r\n");
    // Byte count up to and including the end of the tenth line.
    const qsizetype tenLines = many.indexOf(tenth) + tenth.size();
    struct Case {
        const char* name;
        QByteArray file;
        qint64 lines;
        qint64 maxBytes;
        QByteArray read;
    } const cases[] = {
        {"more lines than asked", many, 10, 1 << 20, many.left(tenLines)},
        {"fewer lines than asked", many.left(tenLines), 30, 1 << 20, many.left(tenLines)},
        {"a last line without its end", "1:a\r\n2:b", 30, 1 << 20, "1:a\r\n2:b"},
        {"no line asked for", many, 0, 1 << 20, QByteArray()},
        {"a line longer than any should be", "1:a\r\n" + QByteArray(1 << 20, 'x') + "\r\n3:c\r\n", 30,
         1 << 16, "1:a\r\n"},
        {"no line end at all", QByteArray(1 << 20, 'x'), 30, 1 << 16, QByteArray()},
        {"an empty file", QByteArray(), 30, 1 << 20, QByteArray()},
    };
    // When maxBytes is 64 KiB, reading stops before a 1 MiB line, so only lines that end within
    // the limit come back; with no line end at all, nothing does.
    for (const Case& c : cases) {
        write(c.file, "Last");
        EXPECT_EQ(records::readLeadingLines(path("Last"), c.lines, c.maxBytes),
                  std::optional<QByteArray>(c.read))
            << c.name;
    }
    // A missing file reads as no lines, an empty value rather than a failure.
    EXPECT_EQ(records::readLeadingLines(path("Missing"), 30, 1 << 20),
              std::optional<QByteArray>(QByteArray()));
}

} // namespace

namespace {

// Whether another descriptor could take the exclusive lock right now.
bool lockableNow(const QString& path) {
    // A fresh descriptor is its own open file description, so flock conflicts with a lock held
    // through any other description, even one in this process; LOCK_NB makes the answer immediate.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // Also false when the file cannot be opened.
    const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0)
        ::close(fd);
    return free;
}

} // namespace

TEST_F(RecordFileTest, BlocksHoldTheLockOnlyWhileTheyRead) {
    // Three whole records and a four-byte tail that is not counted.
    write(record('a') + record('b') + record('c') + "torn");
    auto file = LockedFile::open(path(), LockedFile::Open::Existing, LockedFile::Lock::Shared);
    ASSERT_TRUE(file);
    // LockedFile still holds its shared lock, so an exclusive lock is refused.
    EXPECT_FALSE(lockableNow(path()));
    // RecordBlocks takes the file with blocks of two records; after construction the lock is free
    // again.
    records::RecordBlocks blocks(std::move(*file), kSize, 2);
    EXPECT_EQ(blocks.count(), 3);
    EXPECT_TRUE(lockableNow(path()));

    // read(first, count) points at count consecutive records numbered from 1, here 2 * kSize
    // bytes.
    const char* first = blocks.read(1, 2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(QByteArray(first, 2 * kSize), record('a') + record('b'));
    EXPECT_TRUE(lockableNow(path()));
    // Beyond a block, before the first record or past the count: nothing.
    EXPECT_EQ(blocks.read(1, 3), nullptr);
    EXPECT_EQ(blocks.read(0, 1), nullptr);
    EXPECT_EQ(blocks.read(3, 2), nullptr);

    // A record changed in place is read as it is now; one appended is not
    // counted; a file put in the path's place is not seen.
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Overwrites record 3 and writes record d over the tail, leaving four whole records on
        // disk.
        f.seek(2 * kSize);
        f.write(record('C') + record('d'));
    }
    // The in-place change to record 3 shows through; the count taken at construction is not
    // re-read.
    const char* last = blocks.read(3, 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(QByteArray(last, kSize), record('C'));
    write(record('x'), "Other");
    // Renaming another file over the path leaves the blocks reading the original file through its
    // descriptor.
    ASSERT_EQ(::rename(QFile::encodeName(path("Other")).constData(), QFile::encodeName(path()).constData()),
              0);
    last = blocks.read(3, 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(QByteArray(last, kSize), record('C'));
}

TEST_F(RecordFileTest, BlocksOfAFileCutShortReadNothing) {
    write(record('a') + record('b'));
    auto file = LockedFile::open(path(), LockedFile::Open::Existing, LockedFile::Lock::Shared);
    ASSERT_TRUE(file);
    // Blocks of up to eight records, over a file of two.
    records::RecordBlocks blocks(std::move(*file), kSize, 8);
    // The file shrinks to one record after construction, below the count of two taken then.
    ASSERT_EQ(::truncate(QFile::encodeName(path()).constData(), kSize), 0);
    EXPECT_NE(blocks.read(1, 1), nullptr);
    // A read reaching past the shrunk end yields nothing rather than short data.
    EXPECT_EQ(blocks.read(1, 2), nullptr);
}
