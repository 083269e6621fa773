#include "desktop/startup/NTServiceControl.h"
#include "desktop/startup/ServiceLinkHost.h"
#include "tests/desktop/startup/StartupFixture.h"
#include "tests/desktop/support/Controls.h"
#include "tests/support/Programs.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <pwd.h>
#include <string_view>
#include <unistd.h>

namespace zolt::desktop::test {
namespace {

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
    // For example, "loaded" with "active" must give lServiceState 4, a disabled Uninstall button
    // and an enabled Stop button; "not-found" gives bServiceInstalled false, and its state number
    // is not checked.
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
    // The unit is installed once, for this installation; the cases change only the reported
    // states, so "not-found" tests the load state alone while the unit file stays in place.
    systemctl_.installUnitFor(install_.path(), QStringLiteral("inactive"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        systemctl_.setLoadState(QString::fromLatin1(c.load));
        systemctl_.setActiveState(QString::fromLatin1(c.active));
        // The refresh is called directly, so each case is read at once rather than on the check
        // timer's next tick.
        form_->RefreshServiceButtons();
        EXPECT_EQ(form_->bServiceInstalled, c.installed);
        if (c.installed) {
            EXPECT_EQ(form_->lServiceState, c.state);
        }
        EXPECT_EQ(control<QPushButton>(*form_, "cmdInstall")->text(), QString::fromLatin1(c.install));
        EXPECT_EQ(control<QPushButton>(*form_, "cmdInstall")->isEnabled(), c.installEnabled);
        EXPECT_EQ(control<QPushButton>(*form_, "cmdStart")->text(), QString::fromLatin1(c.start));
        EXPECT_EQ(control<QPushButton>(*form_, "cmdStart")->isEnabled(), c.startEnabled);
        // The account is always the installing user; nothing takes a password.
        EXPECT_EQ(control<QLineEdit>(*form_, "txtAccount")->text(),
                  QString::fromLocal8Bit(getpwuid(getuid())->pw_name));
        // The account, password and system-account controls stay disabled in every state.
        for (QWidget* w : {static_cast<QWidget*>(control<QLineEdit>(*form_, "txtAccount")),
                           static_cast<QWidget*>(control<QLineEdit>(*form_, "txtPassword")),
                           static_cast<QWidget*>(control<QLabel>(*form_, "lblAccount")),
                           static_cast<QWidget*>(control<QLabel>(*form_, "lblPassword")),
                           static_cast<QWidget*>(control<QCheckBox>(*form_, "chkSystem"))})
            EXPECT_FALSE(w->isEnabled()) << qPrintable(w->objectName());
    }
}

TEST_F(ServiceWindowTest, TheButtonsInstallStartStopAndRemove) {
    // This refresh and its queries happen before clearCalls, so changes() afterwards holds only
    // what the clicks cause.
    form_->RefreshServiceButtons();
    systemctl_.clearCalls();

    // Installing writes the unit file, then reloads and enables it in that order; it does not
    // start the service, so Start stays offered.
    control<QPushButton>(*form_, "cmdInstall")->click();
    EXPECT_EQ(systemctl_.changes(), QStringList({QStringLiteral("--user daemon-reload"),
                                                 QStringLiteral("--user enable zoltsvc.service")}));
    EXPECT_TRUE(QFile::exists(unitFile()));
    EXPECT_EQ(control<QPushButton>(*form_, "cmdInstall")->text(), QStringLiteral("Uninstall Service"));
    EXPECT_EQ(control<QPushButton>(*form_, "cmdStart")->text(), QStringLiteral("Start Service"));
    EXPECT_TRUE(control<QPushButton>(*form_, "cmdStart")->isEnabled());

    control<QPushButton>(*form_, "cmdStart")->click();
    EXPECT_EQ(systemctl_.activeState(), QStringLiteral("active"));
    EXPECT_EQ(control<QPushButton>(*form_, "cmdStart")->text(), QStringLiteral("Stop Service"));
    EXPECT_FALSE(control<QPushButton>(*form_, "cmdInstall")->isEnabled());

    // A click on the disabled remove button of a running service does nothing.
    systemctl_.clearCalls();
    // click() on a disabled QPushButton emits nothing, so the handler is called directly to show
    // that it refuses on its own while the service runs.
    form_->cmdInstall_Click();
    EXPECT_EQ(systemctl_.changes(), QStringList());

    // Stopped first: only an inactive service can be removed, and removal takes the unit file away
    // and disables Start.
    control<QPushButton>(*form_, "cmdStart")->click();
    EXPECT_EQ(systemctl_.activeState(), QStringLiteral("inactive"));
    control<QPushButton>(*form_, "cmdInstall")->click();
    EXPECT_FALSE(QFile::exists(unitFile()));
    EXPECT_EQ(control<QPushButton>(*form_, "cmdInstall")->text(), QStringLiteral("Install Service"));
    EXPECT_FALSE(control<QPushButton>(*form_, "cmdStart")->isEnabled());
    // Neither button touches the run mode.
    EXPECT_EQ(setting(QStringLiteral("Properties\\TabGeneral"), QStringLiteral("ChkRunAsProc")),
              QStringLiteral("0"));
    EXPECT_FALSE(globals().gbServiceMode);
    EXPECT_TRUE(answers_.messages().isEmpty());
}

TEST_F(ServiceWindowTest, InstallingOverAnotherInstallationSaysSoAndChangesNothing) {
    // The unit belongs to another installation folder; its path has a blank in it and must appear
    // unchanged in the message.
    systemctl_.installUnitFor(QStringLiteral("/srv/first zolt"), QStringLiteral("active"));
    QFile unit(unitFile());
    ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
    const QByteArray before = unit.readAll();
    unit.close();

    // The click must give exactly one message naming the other path, leave the unit file byte for
    // byte as it was and keep that service active. The button still offers Install, because this
    // installation has no unit of its own.
    control<QPushButton>(*form_, "cmdInstall")->click();
    ASSERT_EQ(answers_.messages().size(), 1);
    EXPECT_TRUE(answers_.messages().first().text.contains(QStringLiteral("/srv/first zolt")));
    ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
    EXPECT_EQ(unit.readAll(), before);
    EXPECT_EQ(systemctl_.activeState(), QStringLiteral("active"));
    EXPECT_EQ(control<QPushButton>(*form_, "cmdInstall")->text(), QStringLiteral("Install Service"));
}

TEST_F(ServiceWindowTest, TheCheckTimerFollowsChangesMadeElsewhere) {
    // The check timer polls once a second from the moment the form loads.
    EXPECT_TRUE(form_->tmrCheck->isActive());
    EXPECT_EQ(form_->tmrCheck->interval(), 1000);
    systemctl_.installUnitFor(install_.path(), QStringLiteral("active"));
    // The next check, however busy the machine.
    EXPECT_TRUE(waitFor(
        [&] { return control<QPushButton>(*form_, "cmdStart")->text() == QStringLiteral("Stop Service"); },
        30000));
    EXPECT_EQ(form_->lServiceState, 4);
}

TEST_F(ServiceWindowTest, InstallRunServInstallsWaitsAndStarts) {
    bool done = false;
    // InstallRunServ reports its end through the callback; that callback has not run yet when the
    // call returns, because the start follows a timed wait.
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
    // The typed password must be cleared by the time the install has finished.
    control<QLineEdit>(*form_, "txtPassword")->setText(QStringLiteral("typed"));
    bool done = false;
    form_->InstallRunServ([&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_TRUE(control<QLineEdit>(*form_, "txtPassword")->text().isEmpty());
    EXPECT_EQ(systemctl_.activeState(), QStringLiteral("active"));
    EXPECT_TRUE(globals().gbServiceMode);
}

TEST_F(ServiceWindowTest, InstallRunServLeavesAnotherInstallationsServiceAlone) {
    // The settings and gbServiceMode claim service mode, but the unit belongs to another path.
    setSetting(QStringLiteral("Properties\\TabGeneral"), QStringLiteral("ChkRunAsProc"), QStringLiteral("1"));
    globals().gbServiceMode = true;
    systemctl_.installUnitFor(QStringLiteral("/srv/first zolt"), QStringLiteral("inactive"));
    systemctl_.clearCalls();
    bool done = false;
    form_->InstallRunServ([&] { done = true; });
    // Once loginctl has answered, in the background.
    ASSERT_TRUE(waitFor([&] { return done; }));
    // The other installation's service is left alone: one message, no systemctl changes, and this
    // installation is switched back to running its service as a process.
    EXPECT_EQ(answers_.messages().size(), 1);
    EXPECT_EQ(systemctl_.changes(), QStringList());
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
    // The stop is asked twice without blocking, then the unit is disabled, the manager reloaded
    // and any failed state reset, in that order.
    EXPECT_EQ(systemctl_.changes(), QStringList({QStringLiteral("--user stop --no-block zoltsvc.service"),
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
    // With no unit, both stops are refused, so the callback runs before UnInstallRunServ returns
    // and nothing is changed.
    EXPECT_TRUE(done); // refused twice: no wait at all
    EXPECT_EQ(systemctl_.changes(), QStringList());
    EXPECT_FALSE(globals().gbServiceMode);
}

TEST_F(ServiceWindowTest, AStateThatNeverComesEndsTheWaitInBoundedTime) {
    systemctl_.installUnitFor(install_.path(), QStringLiteral("active"));
    // A stop that only ever reaches "deactivating" makes the wait for "inactive" run out; it must
    // last at least stateWaitMs.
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

// Never left without an answering service: where no unit can run, the
// installation's service runs as a process, the settings say so, and the
// owner is told once.
TEST_F(ServiceWindowTest, WhereNoUnitCanRunInstallRunServFallsBackToAProcess) {
    ASSERT_TRUE(linkServiceProgram());
    struct Case {
        const char* name;
        std::function<void(zolt::test::FakeSystemctl&)> manager;
        const char* said;
        const char* again; // when trying again can help
        bool unitLeft;
    };
    const Case cases[] = {
        {"no manager", [](auto& m) { m.setUnreachable(true); }, "cannot be reached",
         "once the service manager can be reached", false},
        {"manager refuses", [](auto& m) { m.setDenied(true); }, "refused", "switch that on in the settings.",
         false},
        // The manager is there and started the unit: its program is what failed.
        {"unit does not start", [](auto& m) { m.setStartLeaves(QStringLiteral("failed")); },
         "the service manager started it, but its program failed before it was up (\"journalctl --user -u "
         "zoltsvc.service\" says why)",
         "once that is mended", false},
    };
    mainWindow_.IsLoadedAnswer = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        systemctl_.setUnreachable(false);
        systemctl_.setDenied(false);
        systemctl_.setStartLeaves(QStringLiteral("active"));
        c.manager(systemctl_);
        // Switched back on for each row, since every fallback writes "0".
        setSetting(QStringLiteral("Properties\\TabGeneral"), QStringLiteral("ChkRunAsProc"),
                   QStringLiteral("1"));
        const qsizetype before = answers_.messages().size();
        // A fresh form per row; the fixture's form_ is not used.
        auto form = makeForm();
        QElapsedTimer clock;
        clock.start();
        bool done = false;
        form->InstallRunServ([&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
        EXPECT_FALSE(globals().gbServiceMode);
        EXPECT_EQ(setting(QStringLiteral("Properties\\TabGeneral"), QStringLiteral("ChkRunAsProc")),
                  QStringLiteral("0"));
        EXPECT_EQ(QFile::exists(unitFile()), c.unitLeft);
        // The service runs all the same, as a process of this desktop.
        EXPECT_TRUE(waitFor([] { return zolt::test::serviceRuns(); }));
        EXPECT_NE(form->serviceProcessId(), 0);
        // Said once, in plain words, once the event loop runs again.
        ASSERT_TRUE(waitFor([&] { return answers_.messages().size() > before; }));
        zolt::test::spin(std::chrono::milliseconds(100));
        ASSERT_EQ(answers_.messages().size(), before + 1);
        const QString said = answers_.messages().last().text;
        EXPECT_TRUE(said.contains(QString::fromLatin1(c.said))) << qPrintable(said);
        EXPECT_TRUE(said.contains(QString::fromLatin1(c.again))) << qPrintable(said);
        // Waiting for the manager is advised only where it cannot be reached.
        EXPECT_EQ(said.contains(QStringLiteral("can be reached")), std::string_view(c.name) == "no manager")
            << qPrintable(said);
        EXPECT_TRUE(said.contains(QStringLiteral("background process"))) << qPrintable(said);
        // Ended as the program ends it: a service that holds its lock but
        // does not listen on its channel yet would never hear a lone "UNLOAD".
        EXPECT_TRUE(form->EndServiceProcess());
        // The next row must start with no service process left running.
        EXPECT_TRUE(waitFor([] { return !zolt::test::serviceRuns(); }, 30000));
    }
}

TEST_F(ServiceWindowTest, ARefusedLingeringKeepsTheUnitAndTheWindowSaysWhatThatMeans) {
    systemctl_.setLingerRefused(true);
    form_->RefreshServiceButtons();
    EXPECT_TRUE(control<QLabel>(*form_, "lblLinger")->isHidden());
    control<QPushButton>(*form_, "cmdInstall")->click();
    // Exactly one enable-linger attempt is made, and lingering stays off.
    EXPECT_EQ(systemctl_.lingerCalls().filter(QStringLiteral("enable-linger")).size(), 1);
    EXPECT_FALSE(systemctl_.linger());
    // The unit stays.
    EXPECT_TRUE(QFile::exists(unitFile()));
    EXPECT_EQ(control<QPushButton>(*form_, "cmdInstall")->text(), QStringLiteral("Uninstall Service"));
    EXPECT_FALSE(control<QLabel>(*form_, "lblLinger")->isHidden());
    // The notice must say access was denied, mention logging out and restarting, and give the
    // loginctl command for the current user.
    const QString said = control<QLabel>(*form_, "lblLinger")->text();
    const QString user = QString::fromLocal8Bit(getpwuid(getuid())->pw_name);
    for (const QString& part : {QStringLiteral("Access denied"), QStringLiteral("log out"),
                                QStringLiteral("restart"), QStringLiteral("loginctl enable-linger ") + user})
        EXPECT_TRUE(said.contains(part)) << qPrintable(part) << "\n" << qPrintable(said);
    // The background check keeps saying it.
    form_->tmrCheck_Timer();
    ASSERT_TRUE(waitFor([&] { return !form_->CheckRunning(); }));
    EXPECT_FALSE(control<QLabel>(*form_, "lblLinger")->isHidden());

    // Removed, there is nothing left to say and lingering is as it was.
    control<QPushButton>(*form_, "cmdInstall")->click();
    EXPECT_FALSE(QFile::exists(unitFile()));
    EXPECT_TRUE(control<QLabel>(*form_, "lblLinger")->isHidden());
    EXPECT_FALSE(systemctl_.linger());
    EXPECT_EQ(systemctl_.lingerCalls().filter(QStringLiteral("disable-linger")).size(), 0);
}

// Installed by an earlier start: the window asks the session manager, so it
// says what lingering being off means whoever installed the unit.
TEST_F(ServiceWindowTest, TheWindowSaysWhileLingeringIsOffForAUnitInstalledEarlier) {
    // The notice shows only when loginctl reports lingering off for a unit that is already
    // installed.
    const struct {
        const char* name;
        bool linger;
        bool said;
    } cases[] = {{"lingering off", false, true}, {"lingering on", true, false}};
    systemctl_.installUnitFor(install_.path(), QStringLiteral("active"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        systemctl_.setLinger(c.linger);
        form_->RefreshServiceButtons();
        // loginctl answers in the background.
        ASSERT_TRUE(waitFor([&] { return !form_->LingerReading(); }));
        EXPECT_EQ(control<QLabel>(*form_, "lblLinger")->isHidden(), !c.said);
        if (c.said) {
            EXPECT_TRUE(control<QLabel>(*form_, "lblLinger")
                            ->text()
                            .contains(QStringLiteral("loginctl enable-linger ")))
                << qPrintable(control<QLabel>(*form_, "lblLinger")->text());
        }
    }
}

// Installing enables lingering for the current user and removing disables it again; both calls
// name that user.
TEST_F(ServiceWindowTest, InstallingSwitchesLingeringOnAndRemovingRestoresIt) {
    const QString user = QString::fromLocal8Bit(getpwuid(getuid())->pw_name);
    bool done = false;
    form_->InstallRunServ([&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_TRUE(systemctl_.linger());
    EXPECT_TRUE(systemctl_.lingerCalls().contains(QStringLiteral("enable-linger ") + user));
    form_->RefreshServiceButtons();
    EXPECT_TRUE(control<QLabel>(*form_, "lblLinger")->isHidden());
    done = false;
    form_->UnInstallRunServ([&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_FALSE(systemctl_.linger());
    EXPECT_TRUE(systemctl_.lingerCalls().contains(QStringLiteral("disable-linger ") + user));
}

// A manager that stalls never freezes the window: the check asks in the
// background, one question at a time.
TEST_F(ServiceWindowTest, AStalledServiceManagerNeverFreezesTheWindow) {
    form_->show();
    systemctl_.setStall(30);
    systemctl_.clearCalls();
    ASSERT_TRUE(waitFor([&] { return form_->CheckRunning(); }, 3000));

    // Over several of the check's seconds the event loop never waits long.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } counter;
    form_->installEventFilter(&counter);
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longestGap = 0;
    int paintsAsked = 0;
    QTimer beat;
    // Every 50 ms the beat records the longest gap between ticks and asks for a repaint. Over 3.5
    // s that is about 70 requests, so the gap must stay under a second and more than about 17
    // paints must arrive. Qt merges repeated update() calls, which is why only a quarter is
    // required.
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, clock.elapsed() - last);
        last = clock.elapsed();
        form_->update();
        ++paintsAsked;
    });
    beat.start(50);
    zolt::test::spin(std::chrono::milliseconds(3500));
    beat.stop();
    EXPECT_LT(longestGap, 1000);
    EXPECT_GT(counter.paints, paintsAsked / 4);
    // Input is handled: a click on a button reaches its handler at once.
    bool clicked = false;
    // animateClick delivers its click through the event loop, so the handler runs only if input is
    // being handled during the stall.
    QPushButton probe(form_.get());
    QObject::connect(&probe, &QPushButton::clicked, [&] { clicked = true; });
    probe.show();
    probe.animateClick();
    EXPECT_TRUE(waitFor([&] { return clicked; }, 1000));
    // One question stays open; no second one was started over it.
    EXPECT_TRUE(form_->CheckRunning());
    EXPECT_LE(systemctl_.calls().size(), 1) << qPrintable(systemctl_.calls().join(QLatin1Char('|')));
    form_->removeEventFilter(&counter);
}

TEST_F(ServiceWindowTest, TheHostShowsTheWindowModalAsTheServiceManager) {
    ServiceLinkHost host(&reactions_);
    // ShowServiceManager blocks in the modal dialog's event loop, so the checks run from a timer
    // inside that loop, and reject() ends it.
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
    // After the dialog closes, the host still counts as loaded and keeps its form, now hidden.
    EXPECT_TRUE(host.IsLoaded());
    EXPECT_FALSE(host.form()->isVisible());
}

} // namespace
} // namespace zolt::desktop::test
