#pragma once

#include <QtGlobal>

namespace zolt::test {

// A TCP port on which nothing listens now, for a server a test starts
// later. It is chosen below the range the system hands out for outgoing
// connections and for port 0: on a machine busy with other tests one of
// their connections could otherwise take it before the server binds it.
quint16 unusedPort();

} // namespace zolt::test
