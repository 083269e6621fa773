#pragma once

#include <QString>

// The values of a call record's CallType, which the end-of-call message (210)
// carries as its type field too.
namespace zolt::calltype {

inline const QString kNoMessage = QStringLiteral("0");        // nothing recorded, or too short to keep
inline const QString kOutgoing = QStringLiteral("1");         // placed from here, not recorded
inline const QString kMessage = QStringLiteral("2");          // the caller left a message
inline const QString kRecorded = QStringLiteral("3");         // the conversation was recorded
inline const QString kOutgoingRecorded = QStringLiteral("4"); // placed from here and recorded

} // namespace zolt::calltype
