#pragma once

#include <QtGlobal>

#include <utility>

namespace zolt::test {

// A TCP port on which nothing listens now, for a server a test starts
// later. It is chosen below the range the system hands out for outgoing
// connections and for port 0: on a machine busy with other tests one of
// their connections could otherwise take it before the server binds it.
quint16 unusedPort();

// The ports unusedPort() chooses from, first and last, for a program that
// picks its own ports from a range.
std::pair<quint16, quint16> unusedPortRange();

} // namespace zolt::test
