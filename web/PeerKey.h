#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <functional>

#include <sys/socket.h>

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

// A peer as the slots count it and a request's journal line names it. An
// IPv4 peer, also one mapped into IPv6, counts by its address; an IPv6 peer
// by its /64 network.
struct Peer {
    PeerKey key;
    QString text; // the whole address
};

Peer peerOf(const sockaddr_storage& address);

// What the journal's notices about a peer name it by: what it is counted as,
// so a host taking turns with the addresses of its /64 has one notice
// ("192.0.2.7", "2001:db8:1:2::/64").
QString peerName(const PeerKey& key);

} // namespace zolt::web
