/*
 * Checks how the service-control functions report the service unit through the fake systemctl of
 * StartupFixture. The unit's active-state words and the unit errors are each mapped to one fixed
 * number, which is checked table by table. A create, start, stop and delete sequence then runs in
 * a fixed order, and after each step both the answer and GetServiceState are checked. Further
 * tests cover the folder the unit file records, a unit that belongs to another installation, a
 * manager that refuses changes and a manager that cannot be reached.
 */
#include "desktop/startup/NTServiceControl.h"
#include "desktop/foundation/mdlFunctions.h"
#include "platform/svcmgr/ServiceUnit.h"
#include "tests/desktop/startup/StartupFixture.h"

#include <QFile>

namespace zolt::desktop::test {
namespace {

using namespace NTServiceControl;
using NTServiceControlTest = StartupFixture;

// The words share numbers: "inactive" and "failed" both read as 1, "active" and "reloading" both
// read as 4. The empty word and any word outside the table, such as "maintenance", read as 0, the
// same as no service.
TEST(NTServiceControlMapping, StatesAndErrorsTakeTheServiceManagersNumbers) {
    const struct {
        const char* activeState;
        long number;
    } states[] = {{"", 0},       {"inactive", 1},  {"failed", 1},     {"activating", 2}, {"deactivating", 3},
                  {"active", 4}, {"reloading", 4}, {"maintenance", 0}};
    // The streamed word names the failing row, since a single loop covers every state.
    for (const auto& s : states)
        EXPECT_EQ(StateNumber(QString::fromLatin1(s.activeState)), s.number) << s.activeState;

    using svcmgr::UnitError;
    const struct {
        UnitError error;
        long code;
    } errors[] = {{UnitError::None, 0},         {UnitError::NotFound, 1060},
                  {UnitError::Exists, 1073},    {UnitError::OtherInstallation, 1078},
                  {UnitError::AccessDenied, 5}, {UnitError::AlreadyActive, 1056},
                  {UnitError::NotActive, 1062}, {UnitError::ManagerUnreachable, 1722},
                  {UnitError::Failed, 31}};
    // The enum is printed as an int because the test has no text form for UnitError.
    for (const auto& e : errors)
        EXPECT_EQ(ErrorCode(e.error), e.code) << int(e.error);
}

// Every step's answer depends on the state the steps before it left behind. For example, "create
// again" can only answer ERROR_SERVICE_EXISTS because "create" came just before it, so rows can't
// be reordered without changing their expectations.
TEST_F(NTServiceControlTest, TheServiceLifeReadsAsTheCallersExpect) {
    globals().gsInstallFolder = install_.path() + QLatin1Char('/');
    // One step after another: the call, what it answers, the state after it.
    const struct {
        const char* step;
        std::function<long()> call;
        long answer;
        long stateAfter;
    } steps[] = {
        {"check, none", CheckServiceInstalled, ERROR_SERVICE_DOES_NOT_EXIST, 0},
        {"start, none", StartAppService, ERROR_SERVICE_DOES_NOT_EXIST, 0},
        {"delete, none", DeleteAppService, ERROR_SERVICE_DOES_NOT_EXIST, 0},
        {"create", CreateAppService, 0, SERVICE_STOPPED},
        {"check", CheckServiceInstalled, 0, SERVICE_STOPPED},
        {"create again", CreateAppService, ERROR_SERVICE_EXISTS, SERVICE_STOPPED},
        {"stop, stopped", StopAppService, ERROR_SERVICE_NOT_ACTIVE, SERVICE_STOPPED},
        {"start", StartAppService, 0, SERVICE_RUNNING},
        {"start, running", StartAppService, ERROR_SERVICE_ALREADY_RUNNING, SERVICE_RUNNING},
        {"stop", StopAppService, 0, SERVICE_STOPPED},
        {"delete", DeleteAppService, 0, 0},
        {"check, deleted", CheckServiceInstalled, ERROR_SERVICE_DOES_NOT_EXIST, 0},
    };
    // SCOPED_TRACE names the step in any failure, because one step going wrong usually shifts
    // every later answer.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        EXPECT_EQ(s.call(), s.answer);
        EXPECT_EQ(GetServiceState(), s.stateAfter);
    }
}

// gsInstallFolder is given a trailing '/', yet the unit must record the bare path. This is what
// lets a later check match the unit against install_.path().
TEST_F(NTServiceControlTest, TheUnitRunsThisInstallationWithoutItsTrailingSeparator) {
    globals().gsInstallFolder = install_.path() + QLatin1Char('/');
    ASSERT_EQ(CreateAppService(), 0);
    QFile unit(unitFile());
    ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(unit.readAll());
    EXPECT_EQ(svcmgr::unitInstallationFolder(text), install_.path());
    EXPECT_TRUE(text.contains(QStringLiteral("Description=") + kServiceDescription));
    // With a unit for the current user, no logon domain is reported.
    EXPECT_EQ(GetLogonDomain(), QString());
}

// The existing unit runs a different folder and is active. It counts as absent for checking, state
// and stopping, but creating one reports a duplicate name.
TEST_F(NTServiceControlTest, AnotherInstallationsServiceIsNotThisOne) {
    globals().gsInstallFolder = install_.path() + QLatin1Char('/');
    systemctl_.installUnitFor(QStringLiteral("/srv/zolt elsewhere"), QStringLiteral("active"));
    EXPECT_EQ(CheckServiceInstalled(), ERROR_SERVICE_DOES_NOT_EXIST);
    EXPECT_EQ(GetServiceState(), 0);
    EXPECT_EQ(StopAppService(), ERROR_SERVICE_DOES_NOT_EXIST);
    EXPECT_EQ(CreateAppService(), ERROR_DUPLICATE_SERVICE_NAME);
    EXPECT_EQ(OtherInstallation(), QStringLiteral("/srv/zolt elsewhere"));
    // StopAppService answered "does not exist" and left the other installation's unit running.
    EXPECT_EQ(systemctl_.activeState(), QStringLiteral("active"));
}

// Denial is switched on only after the create, so a unit exists. Start and delete are refused,
// while the two reads still see the stopped unit.
TEST_F(NTServiceControlTest, WithoutRightsOnlyReadingWorks) {
    ASSERT_EQ(CreateAppService(), 0);
    systemctl_.setDenied(true);
    EXPECT_EQ(StartAppService(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DeleteAppService(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(CheckServiceInstalled(), 0);
    EXPECT_EQ(GetServiceState(), SERVICE_STOPPED);
}

// IsWinNT follows whether the per-user manager can be reached. Once it can't, both queries and
// changes give RPC_S_SERVER_UNAVAILABLE, and the state reads as 0.
TEST_F(NTServiceControlTest, IsWinNTAnswersWhetherTheUsersManagerAnswers) {
    EXPECT_TRUE(mdlFunctions::IsWinNT());
    systemctl_.setUnreachable(true);
    EXPECT_FALSE(mdlFunctions::IsWinNT());
    EXPECT_EQ(CheckServiceInstalled(), RPC_S_SERVER_UNAVAILABLE);
    EXPECT_EQ(CreateAppService(), RPC_S_SERVER_UNAVAILABLE);
    EXPECT_EQ(GetServiceState(), 0);
}

} // namespace
} // namespace zolt::desktop::test
