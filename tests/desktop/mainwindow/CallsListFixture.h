/*
 * Gives the main-window tests a list of today's calls to work on. addCall writes call records into
 * today's day folder through mdlCalls. showToday shows the window, opens that folder and starts
 * collecting the player toolbar's button indices in presses. stored and caller read a shown row
 * back from its cells. CallViewsWithoutWindows is registered as the window's call views, so each
 * dialog request turns into a line of text in its calls list that tests compare; the tests add
 * their calls first and then call showToday.
 */
#pragma once

#include "calldata/mdlCalls.h"
#include "common/CallRecord.h"
#include "common/Clock.h"
#include "common/DateFormats.h"
#include "desktop/calls/CallViewsImpl.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisToolBar.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "tests/desktop/mainwindow/MainWindowFixture.h"

#include <QDir>
#include <QList>

namespace zolt::desktop::test {

// The real call views, except that their windows (modal dialogs) are
// recorded rather than shown.
class CallViewsWithoutWindows : public CallViewsImpl {
public:
    // One entry per view request, in the order they came, with the arguments joined by '|'; a grid
    // is recorded by its selected row and a null node by an empty key.
    QStringList calls;
    void ShowCallDetails(const QString& sNodeText, TrellisGrid& grid) override {
        calls << QStringLiteral("ShowCallDetails(%1|%2)").arg(sNodeText).arg(grid.SelectedRow());
    }
    void ShowSaveTo(TrellisGrid& grid) override {
        calls << QStringLiteral("ShowSaveTo(%1)").arg(grid.SelectedRow());
    }
    void ShowSearch(const SearchRequest& r) override {
        calls << QStringLiteral("ShowSearch(%1|%2)").arg(r.scopeKey, r.scopeText);
    }
    // The two unnamed strings are not recorded; editName is written as 0 or 1.
    void ShowDirProperties(TrellisTreeNode* node, const QString& name, const QString&, const QString&,
                           bool editName) override {
        calls << QStringLiteral("ShowDirProperties(%1|%2|%3)")
                     .arg(node ? node->Key() : QString(), name, QString::number(int(editName)));
    }
    void NewFolder(TrellisTreeNode* node) override {
        calls << QStringLiteral("NewFolder(%1)").arg(node ? node->Key() : QString());
    }
    void DeleteFolder(TrellisTreeNode* node) override {
        calls << QStringLiteral("DeleteFolder(%1)").arg(node ? node->Key() : QString());
    }
    void EmptyFolder(TrellisTreeNode* node) override {
        calls << QStringLiteral("EmptyFolder(%1)").arg(node ? node->Key() : QString());
    }
};

// Calls of today in today's day folder, the main window showing that folder
// (newest first), and the presses of the player's buttons.
class CallsListFixture : public MainWindowFixture {
protected:
    // Column numbers as the grid counts them, starting at 1; the QTableView's own model index is
    // one lower, as the flag cell clicks in the interaction tests convert it.
    static constexpr int kColEmergency = 1;
    static constexpr int kColFlag = 2;
    static constexpr int kColType = 3;
    static constexpr int kColFrom = 4;
    static constexpr int kColReceived = 5;
    static constexpr int kColMsgFile = 7;
    static constexpr int kColMsgPath = 8;
    static constexpr int kColIndex = 9;
    static constexpr int kColCallerNumber = 12;

    void SetUp() override {
        MainWindowFixture::SetUp();
        // Runs after the base SetUp, so globals() is ready; from here the window's view requests
        // reach callViews_ and open no dialog.
        globals().neighbours.set<CallViews>(&callViews_);
    }

    // Zero-padded, so month 3 and day 5 give "...\03\05\" with a trailing backslash, the form
    // AddCallRecord and the tree's keys use.
    static QString todayKey() {
        const QDate today = now().date();
        return QStringLiteral("\\Data\\Log\\%1\\%2\\%3\\")
            .arg(today.year(), 4, 10, QLatin1Char('0'))
            .arg(today.month(), 2, 10, QLatin1Char('0'))
            .arg(today.day(), 2, 10, QLatin1Char('0'));
    }

    // type: "0"/"1" no recording, "2" voice message, "3"/"4" recorded call.
    // Later hours list first.
    void addCall(const char* name, int hour, const char* type = "2", bool read = false,
                 const char* number = "5550100") {
        // The key turned into a relative path: the backslashes become slashes and mid(1) drops the
        // leading one, giving "Data/Log/YYYY/MM/DD/"; mkpath makes every missing level.
        QDir().mkpath(file(todayKey().replace(QLatin1Char('\\'), QLatin1Char('/')).mid(1)));
        CallRecord rec;
        rec.Emergency = QStringLiteral("0");
        rec.Flag = QStringLiteral("0");
        rec.CallType = QLatin1String(type);
        rec.CallerName = QLatin1String(name);
        rec.CallerNumber = QLatin1String(number);
        rec.CallDate = shortDate(now().date());
        // Each call is on the hour, so the hour alone decides the order: a call at 10 lists above
        // one at 9.
        rec.CallTime = systemTime(QTime(hour, 0));
        rec.MsgLength = QStringLiteral("0:00:12");
        rec.LineIndex = QStringLiteral("0");
        rec.ReadMark = read ? QStringLiteral("1") : QStringLiteral("0");
        rec.Response = QStringLiteral("Answering machine");
        ASSERT_GT(mdlCalls::AddCallRecord(rec, todayKey(), false, 30), 0);
    }

    // Loads the window, opens today's folder and listens to the player.
    TrellisGrid& showToday() {
        window().Show();
        window().trlTreeView1_NodeClick(globals().goTodayNode);
        // Connected only after the folder is opened, so presses holds just the button presses made
        // from here on; a second call of showToday in one test would add a second connection and
        // record each press twice.
        QObject::connect(window().tlbrPlayButtons, &TrellisToolBar::ButtonClick, &window(),
                         [this](int button) { presses << button; });
        return *window().trlGrid1();
    }

    // The stored record of the call a row shows.
    CallRecord stored(int row) {
        TrellisGrid& grid = *window().trlGrid1();
        // The record is found again by the folder path and the index that the row's hidden columns
        // hold; when nothing is read, a default CallRecord comes back.
        const auto rec = mdlCalls::ReadStoredRecord(grid.CellText(row, kColMsgPath),
                                                    grid.CellText(row, kColIndex).toInt());
        return rec.value_or(CallRecord());
    }
    QString caller(int row) {
        // Only the text before the first space of the From column, so a row whose From cell begins
        // with "Carol" gives "Carol".
        return window().trlGrid1()->CellText(row, kColFrom).section(QLatin1Char(' '), 0, 0);
    }

    CallViewsWithoutWindows callViews_;
    QList<int> presses;
};

} // namespace zolt::desktop::test
