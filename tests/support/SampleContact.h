#pragma once

#include "common/ContactRecord.h"

#include <QString>

namespace zolt::test {

// A contact with the choices every card makes: answered as the given mode
// says, not an emergency, events and actions as the defaults, nothing shown,
// played or said. Tests set what else they need on the record.
ContactRecord contactRecord(const QString& name, const QString& callerName, const QString& number,
                            const QString& answering = QStringLiteral("1"));

// A contact as a new card saves it: answered by the machine, the caller's
// details shown, no sound, text, mail or program.
ContactRecord sampleContact(const QString& name, const QString& callerName, const QString& number,
                            const QString& picture = QString());

} // namespace zolt::test
