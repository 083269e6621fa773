#pragma once

#include <QtGlobal>

#include <cstddef>
#include <functional>

namespace zolt::web {

// What the server counts per client: an IPv4 address, or the /64 network of
// an IPv6 one (one host usually has a whole /64).
struct PeerKey {
    quint64 bits = 0;
    bool v4 = false;
    bool operator==(const PeerKey&) const = default;
};

struct PeerKeyHash {
    size_t operator()(const PeerKey& key) const noexcept { return std::hash<quint64>()(key.bits) ^ key.v4; }
};

} // namespace zolt::web
