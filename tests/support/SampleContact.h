#pragma once

#include "common/ContactRecord.h"

#include <QString>

namespace zolt::test {

// A contact as a new card saves it: answered by the machine, the caller's
// details shown, no sound, text, mail or program.
ContactRecord sampleContact(const QString& name, const QString& callerName, const QString& number,
                            const QString& picture = QString());

} // namespace zolt::test
