#include "desktop/startup/NTServiceControl.h"
#include "desktop/startup/ServiceLinkHost.h"
#include "tests/desktop/startup/StartupFixture.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <pwd.h>
#include <unistd.h>

namespace zolt::desktop::test {
namespace {

QStringList changes(const zolt::test::FakeSystemctl& fake) {
    QStringList out;
    for (const QString& call : fake.calls()) {
        if (!call.startsWith(QStringLiteral("--user show")))
            out << call;
    }
    return out;
}

class ServiceWindowTest : public StartupFixture {
protected:
    void SetUp() override {
        StartupFixture::SetUp();
        form_ = makeForm();
        form_->Form_Load();
    }
    void TearDown() override {
        form_.reset();
        StartupFixture::TearDown();
    }
    std::unique_ptr<frmProc> form_;
};

TEST_F(ServiceWindowTest, TheButtonsFollowTheServiceState) {
    struct Case {
        const char* name;
        const char* load;
        const char* active;
        bool installed;
        long state;
        const char* install;
        bool installEnabled;
        const char* start;
        bool startEnabled;
    };
    const Case cases[] = {
        {"not installed", "not-found", "inactive", false, 0, "Install Service", true, "Start Service", false},
        {"stopped", "loaded", "inactive", true, 1, "Uninstall Service", true, "Start Service", true},
        {"failed", "loaded", "failed", true, 1, "Uninstall Service", true, "Start Service", true},
        {"running", "loaded", "active", true, 4, "Uninstall Service", false, "Stop Service", true},
        // A pending state keeps the start button's caption.
        {"starting after running", "loaded", "activating", true, 2, "Uninstall Service", false,
         "Stop Service", false},
        {"stopping", "loaded", "deactivating", true, 3, "Uninstall Service", false, "Stop Service", false},
    };
    systemctl_.installUnitFor(install_.path(), QStringLiteral("inactive"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        systemctl_.setLoadState(QString::fromLatin1(c.load));
        systemctl_.setActiveState(QString::fromLatin1(c.active));
        form_->RefreshServiceButtons();
        EXPECT_EQ(form_->bServiceInstalled, c.installed);
        if (c.installed) {
            EXPECT_EQ(form_->lServiceState, c.state);
        }
        EXPECT_EQ(form_->cmdInstall->text(), QString::fromLatin1(c.install));
        EXPECT_EQ(form_->cmdInstall->isEnabled(), c.installEnabled);
        EXPECT_EQ(form_->cmdStart->text(), QString::fromLatin1(c.start));
        EXPECT_EQ(form_->cmdStart->isEnabled(), c.startEnabled);
        // The account is always the installing user; nothing takes a password.
        EXPECT_EQ(form_->txtAccount->text(), QString::fromLocal8Bit(getpwuid(getuid())->pw_name));
        for (QWidget* w :
             {static_cast<QWidget*>(form_->txtAccount), static_cast<QWidget*>(form_->txtPassword),
              static_cast<QWidget*>(form_->lblAccount), static_cast<QWidget*>(form_->lblPassword),
              static_cast<QWidget*>(form_->chkSystem)})
            EXPECT_FALSE(w->isEnabled()) << qPrintable(w->objectName());
    }
}

TEST_F(ServiceWindowTest, TheButtonsInstallStartStopAndRemove) {
    form_->RefreshServiceButtons();
    systemctl_.clearCalls();

    form_->cmdInstall->click();
    EXPECT_EQ(changes(systemctl_), QStringList({QStringLiteral("--user daemon-reload"),
                                                QStringLiteral("--user enable zoltsvc.service")}));
    EXPECT_TRUE(QFile::exists(unitFile()));
    EXPECT_EQ(form_->cmdInstall->text(), QStringLiteral("Uninstall Service"));
    EXPECT_EQ(form_->cmdStart->text(), QStringLiteral("Start Service"));
    EXPECT_TRUE(form_->cmdStart->isEnabled());

    form_->cmdStart->click();
    EXPECT_EQ(systemctl_.activeState(), QStringLiteral("active"));
    EXPECT_EQ(form_->cmdStart->text(), QStringLiteral("Stop Service"));
    EXPECT_FALSE(form_->cmdInstall->isEnabled());

    // A click on the disabled remove button of a running service does nothing.
    systemctl_.clearCalls();
    form_->cmdInstall_Click();
    EXPECT_EQ(changes(systemctl_), QStringList());

    form_->cmdStart->click();
    EXPECT_EQ(systemctl_.activeState(), QStringLiteral("inactive"));
    form_->cmdInstall->click();
    EXPECT_FALSE(QFile::exists(unitFile()));
    EXPECT_EQ(form_->cmdInstall->text(), QStringLiteral("Install Service"));
    EXPECT_FALSE(form_->cmdStart->isEnabled());
    // Neither button touches the run mode.
    EXPECT_EQ(setting(QStringLiteral("Properties\\TabGeneral"), QStringLiteral("ChkRunAsProc")),
              QStringLiteral("0"));
    EXPECT_FALSE(globals().gbServiceMode);
    EXPECT_TRUE(answers_.messages().isEmpty());
}

TEST_F(ServiceWindowTest, InstallingOverAnotherInstallationSaysSoAndChangesNothing) {
    systemctl_.installUnitFor(QStringLiteral("/srv/first zolt"), QStringLiteral("active"));
    QFile unit(unitFile());
    ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
    const QByteArray before = unit.readAll();
    unit.close();

    form_->cmdInstall->click();
    ASSERT_EQ(answers_.messages().size(), 1);
    EXPECT_TRUE(answers_.messages().first().text.contains(QStringLiteral("/srv/first zolt")));
    ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
    EXPECT_EQ(unit.readAll(), before);
    EXPECT_EQ(systemctl_.activeState(), QStringLiteral("active"));
    EXPECT_EQ(form_->cmdInstall->text(), QStringLiteral("Install Service"));
}

TEST_F(ServiceWindowTest, TheCheckTimerFollowsChangesMadeElsewhere) {
    EXPECT_TRUE(form_->tmrCheck->isActive());
    EXPECT_EQ(form_->tmrCheck->interval(), 1000);
    systemctl_.installUnitFor(install_.path(), QStringLiteral("active"));
    EXPECT_TRUE(waitFor([&] { return form_->cmdStart->text() == QStringLiteral("Stop Service"); }, 3000));
    EXPECT_EQ(form_->lServiceState, 4);
}

TEST_F(ServiceWindowTest, InstallRunServInstallsWaitsAndStarts) {
    bool done = false;
    form_->InstallRunServ([&] { done = true; });
    EXPECT_FALSE(done); // the wait before the start is a timer
    EXPECT_EQ(systemctl_.activeState(), QStringLiteral("inactive"));
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(systemctl_.activeState(), QStringLiteral("active"));
    EXPECT_EQ(form_->lServiceState, 4);
    EXPECT_TRUE(globals().gbServiceMode);
}

TEST_F(ServiceWindowTest, InstallRunServOverAStoppedServiceStartsIt) {
    systemctl_.installUnitFor(install_.path(), QStringLiteral("inactive"));
    form_->txtPassword->setText(QStringLiteral("typed"));
    bool done = false;
    form_->InstallRunServ([&] { done = true; });
    EXPECT_TRUE(form_->txtPassword->text().isEmpty());
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(systemctl_.activeState(), QStringLiteral("active"));
    EXPECT_TRUE(globals().gbServiceMode);
}

TEST_F(ServiceWindowTest, InstallRunServLeavesAnotherInstallationsServiceAlone) {
    setSetting(QStringLiteral("Properties\\TabGeneral"), QStringLiteral("ChkRunAsProc"), QStringLiteral("1"));
    globals().gbServiceMode = true;
    systemctl_.installUnitFor(QStringLiteral("/srv/first zolt"), QStringLiteral("inactive"));
    systemctl_.clearCalls();
    bool done = false;
    form_->InstallRunServ([&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(answers_.messages().size(), 1);
    EXPECT_EQ(changes(systemctl_), QStringList());
    EXPECT_EQ(systemctl_.activeState(), QStringLiteral("inactive"));
    // This installation goes on with its service as a process.
    EXPECT_FALSE(globals().gbServiceMode);
    EXPECT_EQ(setting(QStringLiteral("Properties\\TabGeneral"), QStringLiteral("ChkRunAsProc")),
              QStringLiteral("0"));
}

TEST_F(ServiceWindowTest, UnInstallRunServStopsWaitsAndRemoves) {
    systemctl_.installUnitFor(install_.path(), QStringLiteral("active"));
    globals().gbServiceMode = true;
    systemctl_.clearCalls();
    bool done = false;
    form_->UnInstallRunServ([&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(changes(systemctl_), QStringList({QStringLiteral("--user stop --no-block zoltsvc.service"),
                                                QStringLiteral("--user stop --no-block zoltsvc.service"),
                                                QStringLiteral("--user disable zoltsvc.service"),
                                                QStringLiteral("--user daemon-reload"),
                                                QStringLiteral("--user reset-failed zoltsvc.service")}));
    EXPECT_FALSE(QFile::exists(unitFile()));
    EXPECT_FALSE(globals().gbServiceMode);
}

TEST_F(ServiceWindowTest, UnInstallRunServWithoutAServiceOnlyClearsServiceMode) {
    globals().gbServiceMode = true;
    systemctl_.clearCalls();
    bool done = false;
    form_->UnInstallRunServ([&] { done = true; });
    EXPECT_TRUE(done); // refused twice: no wait at all
    EXPECT_EQ(changes(systemctl_), QStringList());
    EXPECT_FALSE(globals().gbServiceMode);
}

TEST_F(ServiceWindowTest, AStateThatNeverComesEndsTheWaitInBoundedTime) {
    systemctl_.installUnitFor(install_.path(), QStringLiteral("active"));
    systemctl_.setStopLeaves(QStringLiteral("deactivating"));
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    form_->UnInstallRunServ([&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_GE(clock.elapsed(), shortTiming().stateWaitMs);
    // The removal went on as if the state had come.
    EXPECT_FALSE(QFile::exists(unitFile()));
    EXPECT_FALSE(globals().gbServiceMode);
}

TEST_F(ServiceWindowTest, WithoutAServiceManagerInstallRunServGivesUpSoon) {
    systemctl_.setUnreachable(true);
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    form_->InstallRunServ([&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_LT(clock.elapsed(), shortTiming().stateWaitMs);
    // A failed creation still leads to service mode, as the settings asked.
    EXPECT_TRUE(globals().gbServiceMode);
}

TEST_F(ServiceWindowTest, TheHostShowsTheWindowModalAsTheServiceManager) {
    ServiceLinkHost host(&reactions_);
    QTimer::singleShot(100, [&] {
        frmProc* shown = host.form();
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isVisible());
        EXPECT_TRUE(shown->isModal());
        EXPECT_EQ(shown->windowTitle(), QStringLiteral("Service Manager"));
        EXPECT_EQ(shown->objectName(), QStringLiteral("frmProc"));
        shown->reject();
    });
    host.ShowServiceManager();
    EXPECT_TRUE(host.IsLoaded());
    EXPECT_FALSE(host.form()->isVisible());
}

} // namespace
} // namespace zolt::desktop::test
