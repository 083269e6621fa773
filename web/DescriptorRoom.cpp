/*
 * Sizes the web server's slot table from the process's open-file limit: the limit is raised as far
 * as allowed, then split between the rest of the service and two descriptors per slot.
 */
#include "web/DescriptorRoom.h"

#include <algorithm>
#include <sys/resource.h>

namespace zolt::web {

long raiseOpenFileLimit() {
    rlimit limit{};
    // A failed read gives 256 + 2 × 16 = 288, which slotsForLimit turns into the 16-slot minimum.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return kOtherDescriptors + 2 * kMinSlots;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    // An unlimited hard limit is only bounded by the table's own bound.
    return limit.rlim_cur == RLIM_INFINITY ? long(kOtherDescriptors + 2 * kMaxSlots)
                                           : long(std::min<rlim_t>(limit.rlim_cur, 1L << 30));
}

// Example: a limit of 1024 gives (1024 − 256) / 2 = 384 slots.
int slotsForLimit(long limit) {
    return int(std::clamp<long>((limit - kOtherDescriptors) / 2, kMinSlots, kMaxSlots));
}

} // namespace zolt::web
