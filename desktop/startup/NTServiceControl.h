#pragma once

#include "platform/svcmgr/UserServiceControl.h"

#include <QString>

namespace zolt::desktop {

// The desktop's only access to the service manager: the answering service of
// this installation (gsInstallFolder) as a user unit. Every operation asks
// the manager afresh, keeps nothing and shows nothing; results are the
// service manager's numbers the callers test.
namespace NTServiceControl {

// States.
inline constexpr long SERVICE_STOPPED = 1;
inline constexpr long SERVICE_START_PENDING = 2;
inline constexpr long SERVICE_STOP_PENDING = 3;
inline constexpr long SERVICE_RUNNING = 4;

// Error codes.
inline constexpr long ERROR_ACCESS_DENIED = 5;
inline constexpr long ERROR_GEN_FAILURE = 31;
inline constexpr long ERROR_SERVICE_ALREADY_RUNNING = 1056;
inline constexpr long ERROR_SERVICE_DOES_NOT_EXIST = 1060;
inline constexpr long ERROR_SERVICE_NOT_ACTIVE = 1062;
inline constexpr long ERROR_SERVICE_EXISTS = 1073;
// The service's program ended as soon as the manager had started it.
inline constexpr long ERROR_PROCESS_ABORTED = 1067;
// The unit name is taken by the answering service of another installation.
inline constexpr long ERROR_DUPLICATE_SERVICE_NAME = 1078;
// No user service manager answers.
inline constexpr long RPC_S_SERVER_UNAVAILABLE = 1722;

inline const QString kServiceDescription = QStringLiteral("Brannock - Zolt 2.0 Varnet Edition Service");

// 0 not installed or not readable, 1 inactive or failed, 2 activating,
// 3 deactivating, 4 active (and reloading).
long GetServiceState();
// 0 when the service is installed, else the error code.
long CheckServiceInstalled();
// Installs the service (enabled, not started); 0 or the error code. Asks
// (and waits for) lingering, unless given as read already.
long CreateAppService();
long CreateAppServiceWithLinger(const svcmgr::LingerReading& linger);
// Asks it to stop and removes it; 0 or the error code.
long DeleteAppService();
// Start and stop requests; 0 when accepted, else the error code.
long StartAppService();
long StopAppService();
// A user unit runs under the installing user, who has no logon domain here:
// always the empty text.
QString GetLogonDomain();

// CheckServiceInstalled and GetServiceState with one question to the manager.
struct ServiceQuery {
    long installed = ERROR_SERVICE_DOES_NOT_EXIST;
    long state = 0;
};
ServiceQuery QueryService();
// The same from a status asked in the background (svcmgr::UnitStatusQuery).
ServiceQuery QueryService(const svcmgr::UnitStatus& status);

// After CreateAppService answered ERROR_DUPLICATE_SERVICE_NAME: the
// installation folder (or unit file) whose service has the name.
QString OtherInstallation();

// After CreateAppService: why lingering is off for the installed service
// (what loginctl said), empty when it is on. Kept until the service is
// removed, for the service manager window to show.
QString LingerRefusal();

// The mappings, for the wrappers above and their tests.
long StateNumber(const QString& activeState);
long ErrorCode(svcmgr::UnitError error);

} // namespace NTServiceControl

} // namespace zolt::desktop
