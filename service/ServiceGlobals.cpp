/*
 * globals() returns the object last passed to setGlobals, or a file-local default while that is
 * null.
 */
#include "service/ServiceGlobals.h"

namespace zolt::service {

namespace {
ServiceGlobals gFallback;
ServiceGlobals* gCurrent = nullptr;
} // namespace

ServiceGlobals& globals() {
    return gCurrent ? *gCurrent : gFallback;
}

void setGlobals(ServiceGlobals* current) {
    gCurrent = current;
}

} // namespace zolt::service
