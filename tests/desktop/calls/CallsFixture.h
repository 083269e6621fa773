#pragma once

#include "common/CallRecord.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "tests/desktop/support/DesktopFixture.h"
#include "tests/desktop/support/RecordingNeighbours.h"

#include <QProgressBar>
#include <QStringList>

#include <memory>
#include <vector>

namespace zolt::desktop::test {

inline const QString kDay = QStringLiteral("\\Data\\Log\\2026\\12\\13\\");
inline const QString kDayDir = QStringLiteral("Data/Log/2026/12/13");
inline const QString kSaved = QStringLiteral("\\Data\\Saved\\");
inline const QString kRecycle = QStringLiteral("\\Data\\Recycle\\");

// The main window as the call views use it: a real calls grid, status bar
// (six panels), progress bar and folder tree; the rest is recorded.
class CallsMainWindow : public RecordingMainWindow {
public:
    CallsMainWindow();
    TrellisStatusBar* trlStatusBar1() override { return &status; }
    QProgressBar* trlProgressBar1() override { return &progress; }
    TrellisGrid* trlGrid1() override { return &grid; }
    TrellisTreeView* trlTreeView1() override { return &tree; }

    TrellisGrid grid;
    TrellisStatusBar status;
    QProgressBar progress;
    TrellisTreeView tree;
};

// A call record as the service writes it: flag and notes left as zero bytes.
CallRecord call(const QString& name, const QString& type = QStringLiteral("2"),
                const QString& read = QStringLiteral("0"),
                const QString& time = QStringLiteral("10:15:30 PM"),
                const QString& date = QStringLiteral("12/13/2026"));

// Ann's message (unread), Bob's recorded call (read) and Cid's message
// (unread) of one morning.
struct MorningCalls {
    CallRecord a, b, c;
};
MorningCalls morningCalls();

// An installation with the English text table, the main window above
// registered, and helpers for record files below the installation folder.
class CallsFixture : public DesktopFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // "\Data\Saved\" -> "<install>/Data/Saved".
    QString folderPath(const QString& key) const;
    void makeFolder(const QString& key) const;
    void writeRecords(const QString& key, const std::vector<CallRecord>& records) const;
    std::vector<CallRecord> records(const QString& key) const;
    QStringList names(const QString& key) const;
    QByteArray dataBytes(const QString& key) const;
    void writeLast(const QStringList& lines) const;
    QStringList lastLines() const;
    // A message file for the record in its folder.
    void writeWave(const QString& key, const CallRecord& record) const;
    // The folder's records are these calls, each with its message file.
    void writeCallsWithWaves(const QString& key, const std::vector<CallRecord>& list) const;
    bool waveExists(const QString& key, const CallRecord& record) const;
    QString waveName(const CallRecord& record) const { return MessageFileName(record); }

    // The main window's folder listing of a folder (every record, record
    // numbers as item numbers) into its grid.
    void listFolder(const QString& key);
    QStringList column(int col) const;
    // Selects exactly these rows (from 1), as the owner's clicks would.
    void select(const QList<int>& rows);

    std::unique_ptr<CallsMainWindow> main_;
    std::unique_ptr<ScopedNeighbour<MainWindow>> registered_;
};

} // namespace zolt::desktop::test
