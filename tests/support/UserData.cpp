#include "tests/support/UserData.h"

#include <QFile>

namespace zolt::test {

PrivateUserData::PrivateUserData() {
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.path()));
}

} // namespace zolt::test
