/*
 * Builds the owner's notice of an unplayable greeting: the heard word picks one of three
 * text-table entries, any other word the fourth, and InsertParam gets that text with the file name
 * less its last extension, "hold.music.wav" giving "hold.music".
 */
#include "desktop/foundation/GreetingFault.h"

#include "common/ChannelWords.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/mdlFunctions.h"

#include <QFileInfo>

namespace zolt::desktop {

QString GreetingFaultText(const QString& greetingFile, const QString& heard) {
    using namespace channel::progress;
    const long entry = heard == kHeardShippedGreeting ? 998
                       : heard == kHeardBeep          ? 999
                       : heard == kHeardNothing       ? 1000
                                                      : 997;
    return mdlFunctions::InsertParam(gsTextTable(entry), QFileInfo(greetingFile).completeBaseName());
}

} // namespace zolt::desktop
