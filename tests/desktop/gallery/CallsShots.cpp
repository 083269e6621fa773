/*
 * Builds the gallery's calls windows from the sample data under the application folder: call
 * lists, folder properties, the move dialog, search and call details. Day folders are named by
 * keys that dayKey makes; mdlCallsList fills a TrellisGrid with the calls under such keys.
 * callsShots reads today's date once when the list is made, and the day-based lambdas capture that
 * value. The mixed-list shot writes to the sample data before listing it: it flags the first saved
 * Family call and marks it urgent.
 */
#include "common/AppFolder.h"
#include "common/Clock.h"
#include "desktop/calls/frmCallDetails.h"
#include "desktop/calls/frmDater.h"
#include "desktop/calls/frmDirProperties.h"
#include "desktop/calls/frmSaveTo.h"
#include "desktop/calls/frmSearch.h"
#include "desktop/calls/frmSearchTo.h"
#include "desktop/calls/mdlCallsList.h"
#include "desktop/calls/mdlTree.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "tests/desktop/gallery/Gallery.h"
#include "tests/desktop/support/Controls.h"

#include <QDate>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace zolt::desktop::gallery {

namespace {

// Each part is zero-padded, four digits for the year and two for month and day, and the key ends
// in a backslash. The doubled backslashes in the literal each give one.
QString dayKey(const QDate& day) {
    return QStringLiteral("\\Data\\Log\\%1\\%2\\%3\\")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

// The main window's calls list as its folder listing fills it: the sample
// calls of the given folders, newest first, the first row selected.
std::unique_ptr<QWidget> callsGrid(const QStringList& folderKeys) {
    // The grid fills the 860 by 280 host edge to edge, because the layout margins are zero.
    auto host = std::make_unique<QWidget>();
    host->resize(860, 280);
    auto* layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* grid = new TrellisGrid(host.get());
    grid->setObjectName(QStringLiteral("trlGrid1"));
    layout->addWidget(grid);
    // The headers go in before any rows, and rows from every folder key are added to the same grid
    // before the single sort.
    mdlCallsList::SetCallsHeaders(*grid);
    for (const QString& key : folderKeys)
        mdlCallsList::AddFolderRows(*grid, key);
    // A descending date sort puts the newest call first across all the folders. Row 1 is then the
    // first row, since the grid counts rows from 1.
    grid->SetSortKey(mdlCallsList::kColSortDate, TrellisGrid::kDescending, TrellisGrid::kSortDate);
    grid->Sort();
    grid->setSelectedRow(1);
    // Redraw is turned on last, once the rows are in, sorted and one is selected.
    grid->setRedraw(true);
    return host;
}

// Folder properties as the main window fills them for a folder.
std::unique_ptr<QWidget> folderProperties(const QString& key, const QString& name, bool editable) {
    long folders = 0;
    long records = 0;
    QString path = key;
    // Drops the trailing backslash before the contents are counted, so "\Data\Log\" is passed as
    // "\Data\Log". The full path shown below keeps the key as given.
    path.chop(1);
    mdlTree::CountFolderContentsIn(path, folders, records);
    auto window = std::make_unique<frmDirProperties>();
    // The summary reads as the folder count, a space and text 95, then " , ", then the record
    // count, a space and text 94.
    window->Fill(nullptr, name,
                 QString::number(folders) + QLatin1Char(' ') + gsTextTable(95) + QStringLiteral(" , ") +
                     QString::number(records) + QLatin1Char(' ') + gsTextTable(94),
                 appFolder() + key, editable);
    return window;
}

// Moving the selected calls: the owner's folders listed, Work chosen.
std::unique_ptr<QWidget> saveTo() {
    auto window = std::make_unique<frmSaveTo>();
    // Item gives null when the key has no node, and then nothing is selected.
    if (TrellisTreeNode* work = window->trlTreeView1->Item(QStringLiteral("\\Data\\Saved\\Work\\")))
        work->setSelected(true);
    return window;
}

// The search window after a search over the whole data folder.
std::unique_ptr<QWidget> searchResults(const QString& name, const QString& number) {
    auto window = std::make_unique<frmSearch>();
    test::control<QLineEdit>(*window, "txtCallerName")->setText(name);
    test::control<QLineEdit>(*window, "txtCallerNumber")->setText(number);
    // The search does not finish inside this call. The loop below polls IsSearching every 5 ms and
    // quits as soon as it is false, or after 5 seconds at the latest, so the shot may show a
    // partial list.
    window->cmdSearch_Click();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!window->IsSearching())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    // Row 1 is selected after the wait, so it is the first result present when the loop ended.
    test::control<TrellisGrid>(*window, "trlGrid1")->setSelectedRow(1);
    return window;
}

// The details of the second call of today's list, with a note; the list is
// the window's own hidden child so it lives as long as the window.
std::unique_ptr<QWidget> callDetails(const QString& folderKey) {
    auto window = std::make_unique<frmCallDetails>();
    auto* grid = new TrellisGrid(window.get());
    grid->hide();
    mdlCallsList::SetCallsHeaders(*grid);
    mdlCallsList::AddFolderRows(*grid, folderKey);
    grid->setRedraw(true);
    // Picks row 2 when the list has at least two calls, else row 1. With an empty list the note is
    // skipped, because the guard below needs at least one row.
    grid->setSelectedRow(grid->Rows() > 1 ? 2 : 1);
    if (grid->Rows() >= 1)
        grid->setCellText(grid->SelectedRow(), mdlCallsList::kColNotes,
                          QStringLiteral("Wants the quote for the kitchen by Friday.\r\nCall back after 5."));
    // The grid is handed over only after the note is written, so the window reads the row with its
    // note.
    window->SetGrid(*grid);
    return window;
}

} // namespace

std::vector<Shot> callsShots() {
    // Taken once, so every day-based shot of one run uses the same day even if it builds after
    // midnight.
    const QDate today = now().date();
    return {
        {QStringLiteral("search-new"), [] { return std::make_unique<frmSearch>(); }},
        {QStringLiteral("search-results"),
         [] { return searchResults(QStringLiteral("Sample"), QStringLiteral("5551")); }},
        {QStringLiteral("search-scope"), [] { return std::make_unique<frmSearchTo>(nullptr); }},
        {QStringLiteral("calls-grid-today"), [today] { return callsGrid({dayKey(today)}); }},
        {QStringLiteral("calls-grid-mixed"),
         [today] {
             // The saved call flagged and marked urgent, as the owner may leave it.
             const QString family = QStringLiteral("\\Data\\Saved\\Family\\");
             CallRecord saved;
             // Changes record 1 of the Family folder on disk. If it cannot be read, nothing is
             // written and the list is built from the data as it stands.
             if (mdlCallsList::ReadCallRecord(saved, family, 1)) {
                 saved.Emergency = QStringLiteral("1");
                 saved.Flag = QStringLiteral("1");
                 mdlCallsList::PutCallRecord(saved, family, 1);
             }
             return callsGrid({dayKey(today), dayKey(today.addDays(-1)), family});
         }},
        {QStringLiteral("frmDirProperties"),
         [] {
             return folderProperties(QStringLiteral("\\Data\\Saved\\Family\\"), QStringLiteral("Family"),
                                     true);
         }},
        {QStringLiteral("frmDirProperties-log"),
         [] { return folderProperties(QStringLiteral("\\Data\\Log\\"), gsTextTable(125), false); }},
        {QStringLiteral("frmDater"), [] { return std::make_unique<frmDater>(); }},
        {QStringLiteral("frmSaveTo"), [] { return saveTo(); }},
        {QStringLiteral("frmCallDetails"), [today] { return callDetails(dayKey(today)); }},
    };
}

} // namespace zolt::desktop::gallery
