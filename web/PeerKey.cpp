/*
 * Turns a client's socket address into the key the server counts it by and the text that names it.
 * IPv4 addresses, including ones mapped into IPv6, are keyed by their 32 bits; other IPv6
 * addresses are keyed by their first 64 bits. peerName turns a key back into text.
 */
#include "web/PeerKey.h"

#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace zolt::web {

Peer peerOf(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = {};
    const unsigned char* v4 = nullptr;
    if (address.ss_family == AF_INET6) {
        const in6_addr& v6 = reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
        if (!IN6_IS_ADDR_V4MAPPED(&v6)) {
            ::inet_ntop(AF_INET6, &v6, text, sizeof text);
            // The first eight bytes, read big-endian, are the /64 network; the text still shows
            // the whole address.
            return {{qFromBigEndian<quint64>(v6.s6_addr), false}, QString::fromLatin1(text)};
        }
        // A mapped address carries its IPv4 part in the last four bytes.
        v4 = v6.s6_addr + 12;
    } else {
        v4 = reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in&>(address).sin_addr);
    }
    ::inet_ntop(AF_INET, v4, text, sizeof text);
    return {{qFromBigEndian<quint32>(v4), true}, QString::fromLatin1(text)};
}

QString peerName(const PeerKey& key) {
    char text[INET6_ADDRSTRLEN] = {};
    if (key.v4) {
        unsigned char v4[4];
        // An IPv4 key holds the address in its low 32 bits.
        qToBigEndian(quint32(key.bits), v4);
        ::inet_ntop(AF_INET, v4, text, sizeof text);
        return QString::fromLatin1(text);
    }
    in6_addr v6{};
    // The eight stored bytes fill the front of the address and the rest stays zero, giving text
    // such as "2001:db8:1:2::/64".
    qToBigEndian(key.bits, v6.s6_addr);
    ::inet_ntop(AF_INET6, &v6, text, sizeof text);
    return QString::fromLatin1(text) + QStringLiteral("/64");
}

} // namespace zolt::web
