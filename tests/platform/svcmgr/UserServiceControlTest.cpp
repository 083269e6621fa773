/*
 * Tests UserServiceControl, which installs, starts, stops and removes a per-user systemd service
 * unit for one installation folder. FakeSystemctl records the calls it receives, and each test
 * reads back through changes() and lingerCalls() the exact commands an operation issued. The unit
 * text records the folder it belongs to, so a control leaves alone a unit of another folder or of
 * unknown origin. Lingering is switched on at install only when it was off, and turned back off at
 * removal only then. Manager refusals and an unreachable manager are reported without leaving a
 * unit file.
 */
#include "platform/svcmgr/UserServiceControl.h"
#include "platform/svcmgr/Lingering.h"
#include "platform/svcmgr/ServiceUnit.h"
#include "tests/support/FakeSystemctl.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zolt;
using namespace zolt::svcmgr;
using zolt::test::FakeSystemctl;

namespace {

const QString kDescription = QStringLiteral("Brannock - Zolt 2.0 Varnet Edition Service");

// A file that cannot be opened reads as empty, so a missing file and an empty file compare equal.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class UserServiceControlTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fake_.ok());
        ASSERT_TRUE(home_.isValid());
    }
    // Where this user's zoltsvc.service unit file sits in the manager's unit folder.
    QString unitFile() const { return fake_.unitFolder() + QStringLiteral("/zoltsvc.service"); }

    FakeSystemctl fake_;
    QTemporaryDir home_;
};

// Folder names with spaces, quotes, a backslash, a percent sign and non-ASCII letters must come
// back unchanged from the unit text. A unit without the folder gives an empty string, and a plain
// Environment=ZOLT_HOME= line is read as well.
TEST(ServiceUnitText, HandsOverTheInstallationFolderWhateverItsName) {
    for (const QString& folder : {QStringLiteral("/opt/zolt"), QStringLiteral("/home/ann/My Zolt"),
                                  QStringLiteral("/tmp/a\"b\\c%d e"), QStringLiteral("/tmp/\u00e9t\u00e9")}) {
        SCOPED_TRACE(qPrintable(folder));
        EXPECT_EQ(unitInstallationFolder(serviceUnitText(folder, kDescription)), folder);
    }
    EXPECT_EQ(unitInstallationFolder(QStringLiteral("[Service]\nExecStart=/usr/bin/true\n")), QString());
    EXPECT_EQ(unitInstallationFolder(QStringLiteral("[Service]\nEnvironment=ZOLT_HOME=/srv/z\n")),
              QStringLiteral("/srv/z"));
}

// Install writes the unit, then reloads and enables it without starting, so the unit is loaded but
// inactive. A second install reports Exists and issues no calls.
TEST_F(UserServiceControlTest, InstallWritesTheUnitReloadsAndEnablesWithoutStarting) {
    UserServiceControl control(home_.path());
    EXPECT_TRUE(control.managerReachable());
    // Before installation the unit is not found and has no active state at all.
    EXPECT_EQ(control.checkInstalled(), UnitError::NotFound);
    EXPECT_EQ(control.activeState(), QString());

    fake_.clearCalls();
    ASSERT_EQ(control.install(kDescription), UnitError::None) << qPrintable(control.errorText());
    EXPECT_EQ(fake_.changes(), QStringList({QStringLiteral("--user daemon-reload"),
                                            QStringLiteral("--user enable zoltsvc.service")}));
    EXPECT_EQ(control.unitFilePath(), unitFile());
    // Lingering was off: switched on, and the unit notes it.
    EXPECT_EQ(readFile(unitFile()), serviceUnitText(home_.path(), kDescription, true).toUtf8());
    EXPECT_EQ(control.checkInstalled(), UnitError::None);
    EXPECT_EQ(control.activeState(), QStringLiteral("inactive"));

    // A second installation of the same folder is refused and changes nothing.
    fake_.clearCalls();
    EXPECT_EQ(control.install(kDescription), UnitError::Exists);
    EXPECT_EQ(fake_.changes(), QStringList());
}

// The third argument of serviceUnitText marks that lingering was switched on for this unit; the
// folder can still be read from the marked text.
TEST(ServiceUnitText, NotesLingeringSwitchedOnForIt) {
    const QString folder = QStringLiteral("/home/ann/My Zolt");
    EXPECT_TRUE(unitSwitchedLingerOn(serviceUnitText(folder, kDescription, true)));
    EXPECT_FALSE(unitSwitchedLingerOn(serviceUnitText(folder, kDescription, false)));
    EXPECT_EQ(unitInstallationFolder(serviceUnitText(folder, kDescription, true)), folder);
    EXPECT_FALSE(unitSwitchedLingerOn(QStringLiteral("[Service]\nExecStart=/usr/bin/true\n")));
}

// Service mode answers after logout and after a reboot only with lingering:
// installing switches it on when it is off, removing leaves it as it was.
TEST_F(UserServiceControlTest, InstallSwitchesLingeringOnAndRemoveLeavesItAsItWas) {
    // before is the lingering state beforehand and refused makes enable-linger fail. installAsks
    // and removeAsks are the changing linger calls expected during install and remove, and
    // whileInstalled is the lingering state in between. In the refused case, install still
    // succeeds but lingering stays off, and remove asks for nothing.
    const QString user = currentUserName();
    const struct {
        const char* name;
        bool before;
        bool refused;
        QStringList installAsks;
        bool whileInstalled;
        QString refusal;
        QStringList removeAsks;
    } cases[] = {
        {"off before",
         false,
         false,
         {QStringLiteral("enable-linger ") + user},
         true,
         QString(),
         {QStringLiteral("disable-linger ") + user}},
        {"on before", true, false, {}, true, QString(), {}},
        {"refused",
         false,
         true,
         {QStringLiteral("enable-linger ") + user},
         false,
         QStringLiteral("Access denied"),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake_.setLinger(c.before);
        fake_.setLingerRefused(c.refused);
        UserServiceControl control(home_.path());
        // Keeps only calls that change lingering, dropping show-user reads, and clears the record
        // so each call returns only what happened since the last one.
        const auto asked = [&] {
            QStringList out;
            for (const QString& call : fake_.lingerCalls()) {
                if (!call.startsWith(QStringLiteral("show-user")))
                    out << call;
            }
            fake_.clearLingerCalls();
            return out;
        };
        // Discards calls made while constructing the control.
        asked();
        ASSERT_EQ(control.install(kDescription), UnitError::None);
        EXPECT_EQ(asked(), c.installAsks);
        EXPECT_EQ(fake_.linger(), c.whileInstalled);
        EXPECT_EQ(control.lingerRefusal().contains(QStringLiteral("Access denied")), !c.refusal.isEmpty())
            << qPrintable(control.lingerRefusal());
        EXPECT_EQ(control.checkInstalled(), UnitError::None);
        ASSERT_EQ(control.remove(), UnitError::None);
        EXPECT_EQ(asked(), c.removeAsks);
        EXPECT_EQ(fake_.linger(), c.before);
        // Removal clears any refusal text kept from installation.
        EXPECT_TRUE(control.lingerRefusal().isEmpty());
    }
}

// start and stop issue non-blocking requests and report NotActive or AlreadyActive from the
// current state; before installation both report NotFound.
TEST_F(UserServiceControlTest, StartAndStopAreRequestsThatFollowTheState) {
    UserServiceControl control(home_.path());
    EXPECT_EQ(control.start(), UnitError::NotFound);
    EXPECT_EQ(control.stop(), UnitError::NotFound);
    ASSERT_EQ(control.install(kDescription), UnitError::None);

    fake_.clearCalls();
    EXPECT_EQ(control.stop(), UnitError::NotActive);
    EXPECT_EQ(control.start(), UnitError::None);
    EXPECT_EQ(control.activeState(), QStringLiteral("active"));
    EXPECT_EQ(control.start(), UnitError::AlreadyActive);
    EXPECT_EQ(control.stop(), UnitError::None);
    EXPECT_EQ(control.activeState(), QStringLiteral("inactive"));
    EXPECT_EQ(fake_.changes(), QStringList({QStringLiteral("--user start --no-block zoltsvc.service"),
                                            QStringLiteral("--user stop --no-block zoltsvc.service")}));

    // A unit still starting counts as running for both.
    fake_.setActiveState(QStringLiteral("activating"));
    EXPECT_EQ(control.start(), UnitError::AlreadyActive);
    EXPECT_EQ(control.stop(), UnitError::None);
}

// Remove stops, disables, reloads and resets the failed state, in that order, then deletes the
// unit file.
TEST_F(UserServiceControlTest, RemoveStopsDisablesAndDeletesTheUnit) {
    UserServiceControl control(home_.path());
    EXPECT_EQ(control.remove(), UnitError::NotFound);
    ASSERT_EQ(control.install(kDescription), UnitError::None);
    ASSERT_EQ(control.start(), UnitError::None);

    fake_.clearCalls();
    ASSERT_EQ(control.remove(), UnitError::None) << qPrintable(control.errorText());
    EXPECT_EQ(fake_.changes(), QStringList({QStringLiteral("--user stop --no-block zoltsvc.service"),
                                            QStringLiteral("--user disable zoltsvc.service"),
                                            QStringLiteral("--user daemon-reload"),
                                            QStringLiteral("--user reset-failed zoltsvc.service")}));
    EXPECT_FALSE(QFile::exists(unitFile()));
    EXPECT_EQ(control.checkInstalled(), UnitError::NotFound);
    EXPECT_EQ(fake_.activeState(), QStringLiteral("inactive"));
}

// Another folder's active unit occupies the file. Install reports OtherInstallation with that
// folder, every other operation reports NotFound, and neither the file, the state nor the call
// record changes. A control built for that folder still manages it.
TEST_F(UserServiceControlTest, AnotherInstallationsUnitIsNeverTouched) {
    const QString other = QStringLiteral("/srv/other zolt");
    fake_.installUnitFor(other, QStringLiteral("active"));
    const QByteArray before = readFile(unitFile());
    UserServiceControl control(home_.path());

    fake_.clearCalls();
    EXPECT_EQ(control.install(kDescription), UnitError::OtherInstallation);
    EXPECT_EQ(control.otherInstallation(), other);
    EXPECT_EQ(control.checkInstalled(), UnitError::NotFound);
    EXPECT_EQ(control.activeState(), QString());
    EXPECT_EQ(control.start(), UnitError::NotFound);
    EXPECT_EQ(control.stop(), UnitError::NotFound);
    EXPECT_EQ(control.remove(), UnitError::NotFound);
    EXPECT_EQ(fake_.changes(), QStringList());
    EXPECT_EQ(readFile(unitFile()), before);
    EXPECT_EQ(fake_.activeState(), QStringLiteral("active"));

    // The owner of that unit still manages it.
    UserServiceControl owner(other);
    EXPECT_EQ(owner.checkInstalled(), UnitError::None);
    EXPECT_EQ(owner.activeState(), QStringLiteral("active"));
}

// A unit that names no installation folder is reported by its file path and kept byte for byte.
TEST_F(UserServiceControlTest, AUnitFileOfUnknownOriginIsNotOverwritten) {
    QDir().mkpath(fake_.unitFolder());
    QFile file(unitFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Service]\nExecStart=/usr/bin/sleep infinity\n");
    file.close();
    UserServiceControl control(home_.path());
    EXPECT_EQ(control.install(kDescription), UnitError::OtherInstallation);
    EXPECT_EQ(control.otherInstallation(), unitFile());
    EXPECT_EQ(readFile(unitFile()), QByteArray("[Service]\nExecStart=/usr/bin/sleep infinity\n"));
}

// A unit of this folder with an older description was never loaded, so it counts as not installed;
// install rewrites it with the current text.
TEST_F(UserServiceControlTest, AStaleUnitFileOfThisInstallationIsReinstalled) {
    QDir().mkpath(fake_.unitFolder());
    QFile file(unitFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(serviceUnitText(home_.path(), QStringLiteral("older text")).toUtf8());
    file.close();
    UserServiceControl control(home_.path());
    EXPECT_EQ(control.checkInstalled(), UnitError::NotFound); // never loaded
    EXPECT_EQ(control.install(kDescription), UnitError::None);
    EXPECT_EQ(readFile(unitFile()), serviceUnitText(home_.path(), kDescription, true).toUtf8());
}

// A denied install leaves no unit file and puts the manager's message in errorText. Lingering was
// switched on for it and then off again, hence two calls containing "-linger".
TEST_F(UserServiceControlTest, RefusalsOfTheManagerAreReportedAndLeaveNothingBehind) {
    UserServiceControl control(home_.path());
    fake_.setDenied(true);
    EXPECT_EQ(control.install(kDescription), UnitError::AccessDenied);
    EXPECT_FALSE(QFile::exists(unitFile()));
    EXPECT_TRUE(control.errorText().contains(QStringLiteral("Access denied")));
    // Lingering, switched on for the unit, is off again.
    EXPECT_FALSE(fake_.linger());
    EXPECT_EQ(fake_.lingerCalls().filter(QStringLiteral("-linger")).size(), 2);

    // Once installed, a denied start or remove reports AccessDenied, while read-only queries still
    // succeed.
    fake_.setDenied(false);
    ASSERT_EQ(control.install(kDescription), UnitError::None);
    fake_.setDenied(true);
    EXPECT_EQ(control.start(), UnitError::AccessDenied);
    EXPECT_EQ(control.remove(), UnitError::AccessDenied);
    // Reading still works.
    EXPECT_EQ(control.checkInstalled(), UnitError::None);
}

// With the manager unreachable, status is unreadable, every operation reports ManagerUnreachable,
// and no unit file is written.
TEST_F(UserServiceControlTest, WithoutAManagerEveryOperationSaysSo) {
    fake_.setUnreachable(true);
    UserServiceControl control(home_.path());
    EXPECT_FALSE(control.managerReachable());
    EXPECT_FALSE(control.status().readable);
    EXPECT_EQ(control.checkInstalled(), UnitError::ManagerUnreachable);
    EXPECT_EQ(control.install(kDescription), UnitError::ManagerUnreachable);
    EXPECT_EQ(control.start(), UnitError::ManagerUnreachable);
    EXPECT_EQ(control.stop(), UnitError::ManagerUnreachable);
    EXPECT_EQ(control.remove(), UnitError::ManagerUnreachable);
    EXPECT_FALSE(QFile::exists(unitFile()));
}

// A systemctl path that does not exist makes the manager unreachable. Setting an empty path
// restores the default, which here resolves to the fake's program, so later tests use it again.
TEST_F(UserServiceControlTest, AMissingSystemctlIsAnUnreachableManager) {
    setSystemctlProgram(home_.path() + QStringLiteral("/no-such-systemctl"));
    UserServiceControl control(home_.path());
    EXPECT_FALSE(control.managerReachable());
    EXPECT_EQ(control.checkInstalled(), UnitError::ManagerUnreachable);
    setSystemctlProgram(QString());
    EXPECT_EQ(systemctlProgram(), fake_.program());
}

} // namespace
