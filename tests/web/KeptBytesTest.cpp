// Where a kept page's bytes lie: a long tail in a file without a name in the
// folder given, else in a memory file; short bytes in memory. Every way, the
// same bytes go out.
#include "web/KeptBytes.h"
#include "web/KeptPage.h"
#include "web/PageFrame.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using zolt::web::KeptBytes;

namespace {

// The link in /proc/self/fd names the open file: its path with " (deleted)" added once it has no
// name, or "/memfd:" and a name for a memory file. It is empty when readlink fails.
QByteArray linkOf(int fd) {
    char target[4096];
    const ssize_t n =
        ::readlink(("/proc/self/fd/" + QByteArray::number(fd)).constData(), target, sizeof target);
    // readlink writes no terminating zero, so the result is cut at n.
    return n > 0 ? QByteArray(target, n) : QByteArray();
}

// Returns the memory bytes when there is no fd, else the whole file read with pread from offset 0.
// A short read gives empty, so the comparison fails.
QByteArray contentOf(const KeptBytes& kept) {
    if (kept.fd() < 0)
        return kept.bytes();
    QByteArray read(kept.size(), '\0');
    return ::pread(kept.fd(), read.data(), size_t(read.size()), 0) == read.size() ? read : QByteArray();
}

TEST(KeptBytes, EachSizeAndFolderKeepsTheBytesWhereTheyCostLeast) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Canonical, so it matches the resolved path that readlink reports even when the temporary
    // folder lies under a symlink.
    const QString folder = QDir(home.path()).canonicalPath();
    QByteArray longBytes;
    for (int i = 0; longBytes.size() < 3 * KeptBytes::kInFileFrom; ++i)
        longBytes += "<tr><td>row " + QByteArray::number(i) + "</td></tr>\r\n";
    enum class Where { UnnamedInFolder, MemoryFile, InMemory };
    struct Case {
        const char* name;
        QByteArray bytes;
        QString folder;
        Where where;
    } cases[] = {
        {"long, with a folder", longBytes, folder, Where::UnnamedInFolder},
        {"long, the folder missing", longBytes, folder + QStringLiteral("/gone"), Where::MemoryFile},
        {"long, no folder", longBytes, QString(), Where::MemoryFile},
        {"short", QByteArray(KeptBytes::kInFileFrom - 1, 'x'), folder, Where::InMemory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KeptBytes kept(c.bytes, c.folder);
        EXPECT_EQ(kept.size(), c.bytes.size());
        EXPECT_EQ(contentOf(kept), c.bytes);
        const QByteArray link = kept.fd() >= 0 ? linkOf(kept.fd()) : QByteArray();
        switch (c.where) {
        case Where::UnnamedInFolder:
            EXPECT_TRUE(link.startsWith(QFile::encodeName(folder) + '/')) << link.constData();
            EXPECT_TRUE(link.endsWith(" (deleted)")) << link.constData();
            // Nothing in the folder shows it.
            EXPECT_TRUE(
                QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
            // Bytes kept in a file are not also held in memory.
            EXPECT_TRUE(kept.bytes().isEmpty());
            break;
        case Where::MemoryFile:
            EXPECT_TRUE(link.startsWith("/memfd:zolt-page")) << link.constData();
            EXPECT_TRUE(kept.bytes().isEmpty());
            break;
        case Where::InMemory:
            EXPECT_EQ(kept.fd(), -1);
            break;
        }
    }
}

// A page written a piece at a time (the calls page: megabytes of rows) lies
// where the whole would, with the same bytes, its head split off at the
// mark of the request time.
TEST(KeptBytes, APageWrittenInPiecesLiesWhereTheWholeWould) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString folder = QDir(home.path()).canonicalPath();
    QByteArray rows;
    for (int i = 0; rows.size() < 3 * 1024 * 1024; ++i)
        rows += "<tr><td>row " + QByteArray::number(i) + "</td></tr>\r\n";
    const QByteArray footer = "</html>";
    struct Case {
        const char* name;
        QByteArray rows;
        QString folder;
        qsizetype piece; // 0: the rows in one piece
    } cases[] = {
        {"long, in small pieces", rows, folder, 4096},
        {"long, in one piece", rows, folder, 0},
        {"long, the folder missing", rows, folder + QStringLiteral("/gone"), 4096},
        {"long, no folder", rows, QString(), 0},
        {"short", "<tr></tr>", folder, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto write = [&](zolt::web::KeptPageWriter& writer) {
            writer.append(QStringLiteral("<html>") + zolt::web::kNowMark + QStringLiteral("<table>"));
            // A piece of 0 means one step covering all the rows.
            const qsizetype step = c.piece > 0 ? c.piece : c.rows.size();
            for (qsizetype at = 0; at < c.rows.size(); at += step)
                writer.appendUtf8(QByteArrayView(c.rows).sliced(at, std::min(step, c.rows.size() - at)));
            return true;
        };
        const auto page = zolt::web::writeKeptPage(c.folder, write, {}, footer);
        ASSERT_TRUE(page);
        // The head ends at kNowMark, and the mark itself is in neither the head nor the tail.
        EXPECT_EQ(page->head, "<html>");
        EXPECT_TRUE(page->showsTime);
        // The footer is counted by its size only; its bytes lie at the end of the tail.
        EXPECT_EQ(page->footer, footer.size());
        const QByteArray tail = "<table>" + c.rows + footer;
        EXPECT_TRUE(contentOf(*page->tail) == tail);
        const KeptBytes whole(tail, c.folder);
        EXPECT_EQ(page->tail->fd() >= 0, whole.fd() >= 0);
        if (whole.fd() >= 0) {
            // The first 16 characters tell the two places apart: "/memfd:zolt-page" is exactly 16
            // long, and a file in the folder begins with the folder's path.
            EXPECT_EQ(linkOf(page->tail->fd()).left(16), linkOf(whole.fd()).left(16));
        }
    }
}

} // namespace
