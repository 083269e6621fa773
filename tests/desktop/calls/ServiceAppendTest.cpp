// The real answering service ends calls into the day folder while the
// desktop deletes calls of that folder from its calls list.
#include "tests/desktop/calls/CallsFixture.h"

#include "calldata/mdlCalls.h"
#include "common/ChannelMessage.h"
#include "desktop/calls/mdlCallsList.h"
#include "platform/channel/uDi.h"
#include "tests/platform/telephony/LineTestSupport.h"
#include "tests/support/Programs.h"
#include "tests/support/Settings.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <gtest/gtest.h>

namespace zolt::desktop::test {
namespace {

using namespace std::chrono_literals;
using namespace mdlCallsList;

class ServiceAppend : public CallsFixture {
protected:
    void TearDown() override {
        if (svc_)
            zolt::test::stopService(*svc_);
        CallsFixture::TearDown();
    }

    // zoltsvc -gc on a fixed day, ready once its line engine greets back.
    void startService() {
        QProcessEnvironment env;
        env.insert(QStringLiteral("ZOLT_FAKE_TIME"), QStringLiteral("2026-12-13T10:15:30"));
        svc_ = zolt::test::startService(install_.path(), env);
        ASSERT_EQ(svc_->state(), QProcess::Running);
        ASSERT_TRUE(progress_.Connect(kChannelCallProgress));
        QObject::connect(&progress_, &uDi::MessageArrived, [this](const QString& text) {
            idles_ += text.startsWith(QStringLiteral("Tapi_Idle")) ? 1 : 0;
        });
        ASSERT_TRUE(zolt::test::waitForLineEngine(15s));
    }

    std::unique_ptr<QProcess> svc_;
    uDi progress_;
    int idles_ = 0;
};

TEST_F(ServiceAppend, CallsEndingWhileTheDesktopDeletesAreAllKept) {
    constexpr int kOld = 400;
    constexpr int kCalls = 4;
    // Calls ring out unanswered: each ends as a short record of the day.
    zolt::test::setSetting(install_, QStringLiteral("Answer\\TabAnsweringMachine"),
                           QStringLiteral("chkRunAnsIfNotAnswered"), QStringLiteral("0"));
    std::vector<CallRecord> old;
    for (int i = 0; i < kOld; ++i)
        old.push_back(call(QStringLiteral("old%1").arg(i, 3, 10, QLatin1Char('0'))));
    writeRecords(kDay, old);
    listFolder(kDay);
    ASSERT_EQ(main_->grid.Rows(), kOld);
    startService();
    ASSERT_FALSE(HasFatalFailure());

    // The owner deletes the top call of the list, again and again.
    int deletes = 0;
    QTimer deleter;
    QObject::connect(&deleter, &QTimer::timeout, [&] {
        if (main_->grid.Rows() <= 10)
            return;
        select({1});
        DeleteSelectedCalls(main_->grid);
        ++deletes;
    });
    deleter.start(15);

    for (int i = 0; i < kCalls; ++i) {
        zolt::test::LinesimRun caller(
            {QStringLiteral("call"), QStringLiteral("--from"), QStringLiteral("55500%1").arg(i),
             QStringLiteral("--name"), QStringLiteral("Caller %1").arg(i), QStringLiteral("--rings"),
             QStringLiteral("2"), QStringLiteral("--ring-ms"), QStringLiteral("300")},
            install_.path());
        ASSERT_EQ(caller.waitExit(30s), 0) << caller.errors().toStdString();
        ASSERT_TRUE(zolt::test::waitUntil([&] { return idles_ > i; }, 20s)) << "call " << i;
    }
    deleter.stop();
    ASSERT_GT(deletes, 0);

    // The old calls left are those the grid still shows, in order; every
    // service call is there once, after them.
    QStringList expected = column(kColCallerName);
    for (int i = 0; i < kCalls; ++i)
        expected << QStringLiteral("Caller %1").arg(i);
    EXPECT_EQ(names(kDay), expected);
    EXPECT_EQ(main_->grid.Rows(), kOld - deletes);
    // Each row still names its own record.
    for (int r = 1; r <= main_->grid.Rows(); ++r) {
        CallRecord rec;
        ASSERT_TRUE(ReadCallRecord(rec, kDay, main_->grid.CellText(r, kColIndex).toInt()));
        ASSERT_EQ(rec.CallerName.text(), main_->grid.CellText(r, kColCallerName)) << r;
    }
    // The service's list lines, newest first, each naming its call.
    const QStringList lines = lastLines();
    ASSERT_EQ(lines.size(), kCalls);
    for (int i = 0; i < kCalls; ++i) {
        const LastEntry entry = parseLastLine(lines[i]);
        CallRecord rec;
        ASSERT_TRUE(ReadCallRecord(rec, entry.folderKey, entry.recordNumber)) << lines[i].toStdString();
        EXPECT_EQ(rec.CallerName.text(), QStringLiteral("Caller %1").arg(kCalls - 1 - i));
    }
}

} // namespace
} // namespace zolt::desktop::test
