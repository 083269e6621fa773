#include "common/UniqueFd.h"

#include <unistd.h>

namespace zolt {

void UniqueFd::reset(int fd) noexcept {
    const int old = std::exchange(fd_, fd);
    // Closing is final even when interrupted on Linux: never retry it.
    if (old >= 0 && old != fd)
        ::close(old);
}

} // namespace zolt
