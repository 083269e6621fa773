/*
 * Prepares each call-view test and its files. SetUp loads the English text table, creates the main
 * window and registers it, puts the calls headers on its grid and creates the day, saved and
 * recycle folders; TearDown unregisters the window before destroying it. Every file helper turns a
 * backslash folder key into a path under the installation through folderPath. Records are whole
 * files named "Data" of encoded records placed end to end, with message files beside them named by
 * MessageFileName. listFolder, column and select work the main grid as the folder view does.
 */
#include "tests/desktop/calls/CallsFixture.h"

#include "desktop/calls/mdlCallsList.h"
#include "desktop/foundation/mdlTrans.h"

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QTableView>

namespace zolt::desktop::test {

CallsMainWindow::CallsMainWindow() {
    for (int i = 1; i <= 6; ++i)
        status.AddPanel(QString());
    progress.setVisible(false);
}

// Every other field is fixed: emergency "0", number "5551234", length "0:00:15", line "0" and the
// response text. Flag and Notes keep their defaults.
CallRecord call(const QString& name, const QString& type, const QString& read, const QString& time,
                const QString& date) {
    CallRecord r;
    r.Emergency = QStringLiteral("0");
    r.CallType = type;
    r.CallerName = name;
    r.CallerNumber = QStringLiteral("5551234");
    r.CallDate = date;
    r.CallTime = time;
    r.MsgLength = QStringLiteral("0:00:15");
    r.LineIndex = QStringLiteral("0");
    r.ReadMark = read;
    r.Response = QStringLiteral("Answering machine");
    return r;
}

// Three calls on call()'s default date, one hour apart, with types 2, 3, 2 and read marks 0, 1, 0.
MorningCalls morningCalls() {
    return {
        call(QStringLiteral("Ann"), QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("9:00:00 AM")),
        call(QStringLiteral("Bob"), QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("10:00:00 AM")),
        call(QStringLiteral("Cid"), QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("11:00:00 AM"))};
}

void CallsFixture::SetUp() {
    DesktopFixture::SetUp();
    // Stops here if the base setup failed, since every later step needs the installation folder.
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(mdlTrans::LoadTranslation(file(QStringLiteral("Trans/English"))), 0);
    main_ = std::make_unique<CallsMainWindow>();
    // Registered only after the window exists; TearDown resets this first so that the registration
    // never outlives the window.
    registered_ = std::make_unique<ScopedNeighbour<MainWindow>>(*main_);
    mdlCallsList::SetCallsHeaders(main_->grid);
    makeFolder(kDay);
    makeFolder(kSaved);
    makeFolder(kRecycle);
}

void CallsFixture::TearDown() {
    registered_.reset();
    main_.reset();
    DesktopFixture::TearDown();
}

// For example, "\Data\Saved\" becomes "/Data/Saved", so the key's leading backslash supplies the
// separator after the installation path.
QString CallsFixture::folderPath(const QString& key) const {
    QString relative = key;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (relative.endsWith(QLatin1Char('/')))
        relative.chop(1);
    return install_.path() + relative;
}

void CallsFixture::makeFolder(const QString& key) const {
    QDir().mkpath(folderPath(key));
}

// The encoded records are joined in list order, and the file is truncated so it holds exactly this
// list; on an open failure the ASSERT returns from the helper.
void CallsFixture::writeRecords(const QString& key, const std::vector<CallRecord>& list) const {
    QByteArray bytes;
    for (const CallRecord& r : list)
        bytes += r.encode();
    QFile f(folderPath(key) + QStringLiteral("/Data"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray CallsFixture::dataBytes(const QString& key) const {
    QFile f(folderPath(key) + QStringLiteral("/Data"));
    // A missing or unreadable file yields empty bytes, so records() returns an empty list.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::vector<CallRecord> CallsFixture::records(const QString& key) const {
    std::vector<CallRecord> out;
    const QByteArray bytes = dataBytes(key);
    // Only whole records are read; a trailing partial record is ignored.
    for (qsizetype at = 0; at + CallRecord::kSize <= bytes.size(); at += CallRecord::kSize)
        out.push_back(*CallRecord::decode(bytes.mid(at, CallRecord::kSize)));
    return out;
}

QStringList CallsFixture::names(const QString& key) const {
    QStringList out;
    for (const CallRecord& r : records(key))
        out << r.CallerName.text();
    return out;
}

void CallsFixture::writeLast(const QStringList& lines) const {
    write(QStringLiteral("Data/Last"), joinLastLines(lines));
}

QStringList CallsFixture::lastLines() const {
    return splitLastLines(read(QStringLiteral("Data/Last")));
}

void CallsFixture::writeWave(const QString& key, const CallRecord& record) const {
    QFile f(folderPath(key) + QLatin1Char('/') + MessageFileName(record));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The content is only the "RIFF" tag followed by the caller's name, which differs per caller
    // so tests can tell the files apart.
    f.write("RIFF" + record.CallerName.text().toLatin1());
}

void CallsFixture::writeCallsWithWaves(const QString& key, const std::vector<CallRecord>& list) const {
    writeRecords(key, list);
    for (const CallRecord& r : list)
        writeWave(key, r);
}

bool CallsFixture::waveExists(const QString& key, const CallRecord& record) const {
    return QFile::exists(folderPath(key) + QLatin1Char('/') + MessageFileName(record));
}

void CallsFixture::listFolder(const QString& key) {
    main_->grid.Clear();
    // The current folder is set before the rows are added, and redraw is turned on once they are
    // in.
    globals().gsCurrentFolder = key;
    mdlCallsList::AddFolderRows(main_->grid, key);
    main_->grid.setRedraw(true);
}

QStringList CallsFixture::column(int col) const {
    QStringList out;
    for (int r = 1; r <= main_->grid.Rows(); ++r)
        out << main_->grid.CellText(r, col);
    return out;
}

void CallsFixture::select(const QList<int>& rows) {
    TrellisGrid& grid = main_->grid;
    grid.setSelectedRow(0);
    QItemSelectionModel* selection = grid.table()->selectionModel();
    for (const int r : rows)
        selection->select(grid.table()->model()->index(r - 1, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (!rows.isEmpty())
        selection->setCurrentIndex(grid.table()->model()->index(rows.first() - 1, 0),
                                   QItemSelectionModel::NoUpdate);
    grid.setSelectedByOwner(!rows.isEmpty());
}

} // namespace zolt::desktop::test
