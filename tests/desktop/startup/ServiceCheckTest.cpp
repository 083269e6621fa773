// How often the service link's check timer asks the service manager: seldom
// while the unit stays as it is, at once again when something may change it.

#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/startup/NTServiceControl.h"
#include "tests/desktop/startup/StartupFixture.h"
#include "tests/desktop/support/Controls.h"
#include "tests/support/Programs.h"

#include <QPushButton>
#include <QTimer>

namespace zolt::desktop::test {
namespace {

int questions(const zolt::test::FakeSystemctl& fake) {
    int n = 0;
    for (const QString& call : fake.calls())
        n += call.startsWith(QStringLiteral("--user show")) ? 1 : 0;
    return n;
}

class ServiceCheckTest : public StartupFixture {
protected:
    void TearDown() override {
        if (form_)
            form_->Form_Unload();
        form_.reset();
        systemctl_.stopUnit();
        zolt::test::unloadService();
        StartupFixture::TearDown();
    }
    // Quick checks are quick here, and a steady check never comes within a test.
    static frmProc::Timing paced() {
        frmProc::Timing timing = shortTiming();
        timing.checkQuickMs = 100;
        timing.checkSteadyMs = 10 * 60 * 1000;
        timing.quickChecks = 3;
        return timing;
    }
    void load() {
        form_ = makeForm();
        form_->setTiming(paced());
        form_->Form_Load();
    }
    bool steady() const {
        return form_->tmrCheck->isActive() && form_->tmrCheck->interval() == paced().checkSteadyMs &&
               !form_->CheckRunning();
    }
    QString startButton() const { return control<QPushButton>(*form_, "cmdStart")->text(); }

    std::unique_ptr<frmProc> form_;
};

TEST_F(ServiceCheckTest, WhileTheUnitStaysAsItIsTheManagerIsAskedOnlyAfewTimes) {
    systemctl_.installUnitFor(install_.path(), QStringLiteral("active"));
    systemctl_.clearCalls();
    load();
    ASSERT_TRUE(waitFor([&] { return steady(); }));
    EXPECT_EQ(questions(systemctl_), paced().quickChecks);
    EXPECT_EQ(startButton(), QStringLiteral("Stop Service"));
}

// After each of these, a change made elsewhere shows as quickly as ever.
TEST_F(ServiceCheckTest, AnActionOrTheShownWindowHasTheManagerAskedQuicklyAgain) {
    const struct {
        const char* name;
        std::function<void(frmProc&)> act;
    } cases[] = {
        {"the buttons refreshed", [](frmProc& form) { form.RefreshServiceButtons(); }},
        {"the window shown", [](frmProc& form) { form.show(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        systemctl_.installUnitFor(install_.path(), QStringLiteral("active"));
        load();
        ASSERT_TRUE(waitFor([&] { return steady(); }));
        c.act(*form_);
        systemctl_.setActiveState(QStringLiteral("inactive"));
        EXPECT_TRUE(waitFor([&] { return startButton() == QStringLiteral("Start Service"); }));
        EXPECT_EQ(form_->lServiceState, NTServiceControl::SERVICE_STOPPED);
        form_->Form_Unload();
        form_.reset();
    }
}

// The unit's service leaves its line channel as it ends: the window follows
// the unit without waiting for the next steady check.
TEST_F(ServiceCheckTest, AServiceStoppedElsewhereIsShownAsSoonAsItLeavesItsChannel) {
    ASSERT_TRUE(linkServiceProgram());
    // Service mode is stored before the unit starts, as the start routine
    // does: a unit's service that reads process mode ends at once.
    setSetting(QStringLiteral("Properties\\TabGeneral"), QStringLiteral("ChkRunAsProc"), QStringLiteral("1"));
    systemctl_.setRunsUnit(true);
    systemctl_.installUnitFor(install_.path(), QStringLiteral("inactive"));
    ASSERT_EQ(NTServiceControl::StartAppService(), 0);
    globals().gbServiceMode = true;
    mainWindow_.IsLoadedAnswer = true;
    load();
    // The service answers the greeting: it is on its channels.
    ASSERT_TRUE(waitFor([&] { return reactions_.count(QStringLiteral("HandleLineStatus")) > 0; }, 30000))
        << systemctl_.unitOutput().toStdString();
    ASSERT_TRUE(waitFor([&] { return steady(); }));
    EXPECT_EQ(startButton(), QStringLiteral("Stop Service"));

    systemctl_.setActiveState(QStringLiteral("inactive"));
    systemctl_.stopUnit();
    EXPECT_TRUE(waitFor([&] { return startButton() == QStringLiteral("Start Service"); }, 30000));
    EXPECT_EQ(form_->lServiceState, NTServiceControl::SERVICE_STOPPED);
}

} // namespace
} // namespace zolt::desktop::test
