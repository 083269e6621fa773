/*
 * Wraps svcmgr::UserServiceControl so the desktop sees the answering service through the
 * Windows-style state numbers and error codes declared in the header. Each call builds a fresh
 * control for the install folder, asks it once and maps the UnitError and active-state text to
 * those numbers. Two file-level texts carry extra results across calls: the other installation
 * after a name clash and the linger refusal after an install.
 */
#include "desktop/startup/NTServiceControl.h"

#include "desktop/foundation/DesktopGlobals.h"

#include <optional>

namespace zolt::desktop::NTServiceControl {

namespace {

// Overwritten by every install attempt; it holds text only after an OtherInstallation failure and
// is emptied otherwise.
QString gOther;
// Set after a successful install and cleared by a successful remove; failed attempts leave it
// unchanged.
QString gLingerRefusal;

svcmgr::UserServiceControl control() {
    QString folder = globals().gsInstallFolder;
    if (folder.isEmpty())
        folder = globals().gsAppFolder;
    return svcmgr::UserServiceControl(folder);
}

} // namespace

long StateNumber(const QString& activeState) {
    if (activeState == QStringLiteral("inactive") || activeState == QStringLiteral("failed"))
        return SERVICE_STOPPED;
    if (activeState == QStringLiteral("activating"))
        return SERVICE_START_PENDING;
    if (activeState == QStringLiteral("deactivating"))
        return SERVICE_STOP_PENDING;
    if (activeState == QStringLiteral("active") || activeState == QStringLiteral("reloading"))
        return SERVICE_RUNNING;
    // Any other text, an empty one for example, gives 0, which GetServiceState reports as not
    // installed or not readable.
    return 0;
}

long ErrorCode(svcmgr::UnitError error) {
    using svcmgr::UnitError;
    switch (error) {
    case UnitError::None:
        return 0;
    case UnitError::ManagerUnreachable:
        return RPC_S_SERVER_UNAVAILABLE;
    case UnitError::NotFound:
        return ERROR_SERVICE_DOES_NOT_EXIST;
    case UnitError::Exists:
        return ERROR_SERVICE_EXISTS;
    case UnitError::OtherInstallation:
        return ERROR_DUPLICATE_SERVICE_NAME;
    case UnitError::AccessDenied:
        return ERROR_ACCESS_DENIED;
    case UnitError::AlreadyActive:
        return ERROR_SERVICE_ALREADY_RUNNING;
    case UnitError::NotActive:
        return ERROR_SERVICE_NOT_ACTIVE;
    case UnitError::Failed:
        // Failed leaves the switch and gets the general failure code. With no default, any value
        // outside the listed ones ends there too.
        break;
    }
    return ERROR_GEN_FAILURE;
}

namespace {

ServiceQuery queryFrom(svcmgr::UnitError installed, const QString& activeState) {
    ServiceQuery query;
    query.installed = ErrorCode(installed);
    // The state is mapped only when installed: for example, NotFound gives installed 1060 and
    // state 0, whatever activeState holds.
    query.state = query.installed == 0 ? StateNumber(activeState) : 0;
    return query;
}

} // namespace

ServiceQuery QueryService() {
    QString activeState;
    const svcmgr::UnitError installed = control().checkInstalled(&activeState);
    return queryFrom(installed, activeState);
}

ServiceQuery QueryService(const svcmgr::UnitStatus& status) {
    QString activeState;
    const svcmgr::UnitError installed = control().checkInstalled(status, &activeState);
    return queryFrom(installed, activeState);
}

long GetServiceState() {
    return QueryService().state;
}

long CheckServiceInstalled() {
    // Calls checkInstalled with no arguments, so only the installed code results.
    return ErrorCode(control().checkInstalled());
}

namespace {

long createAppService(const std::optional<svcmgr::LingerReading>& linger) {
    svcmgr::UserServiceControl service = control();
    const svcmgr::UnitError error = service.install(kServiceDescription, linger);
    gOther = error == svcmgr::UnitError::OtherInstallation ? service.otherInstallation() : QString();
    if (error == svcmgr::UnitError::None)
        gLingerRefusal = service.lingerRefusal();
    return ErrorCode(error);
}

} // namespace

long CreateAppService() {
    return createAppService(std::nullopt);
}

long CreateAppServiceWithLinger(const svcmgr::LingerReading& linger) {
    return createAppService(linger);
}

long DeleteAppService() {
    const svcmgr::UnitError error = control().remove();
    if (error == svcmgr::UnitError::None)
        gLingerRefusal.clear();
    return ErrorCode(error);
}

long StartAppService() {
    return ErrorCode(control().start());
}

long StopAppService() {
    return ErrorCode(control().stop());
}

QString GetLogonDomain() {
    return QString();
}

QString OtherInstallation() {
    return gOther;
}

QString LingerRefusal() {
    return gLingerRefusal;
}

} // namespace zolt::desktop::NTServiceControl
