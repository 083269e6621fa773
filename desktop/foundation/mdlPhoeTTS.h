#pragma once

#include "calldata/CallTemplates.h"

#include <QString>

#include <functional>

namespace zolt::desktop {

// The desktop's own expansion of spoken-text templates for the settings
// dialogs' Test buttons: the result is what the service is asked to "Say".
// It differs from the service's expansion in the call-type words, the counts
// (always the word "Number") and the placeholders it knows (no "<MARK>").
namespace mdlPhoeTTS {

// The fixed sample call a preview expands, built afresh: today's date and the
// current time, the installation folder as its path, a voice message.
calldata::CallInfo SampleCall();

// The voice mailbox's six keys, as the voice-menu dialog's boxes hold them.
struct MailboxKeys {
    QString first;
    QString next;
    QString prev;
    QString play;
    QString del;
    QString exit;
};

// Who answers the key placeholders: the loaded voice-menu dialog installs its
// boxes here; with none installed the keys stored in "Access\Phone\Digits"
// are used, which is what that dialog would show when it loads.
using KeySource = std::function<MailboxKeys()>;
void setKeySource(KeySource source);
MailboxKeys currentKeys();

// The call placeholders and the six key placeholders, in their fixed order.
QString FillCallTemplate(const QString& text, const calldata::CallInfo& call);
// The four count placeholders, each becoming "Number".
QString FillCountsTemplate(const QString& text);

} // namespace mdlPhoeTTS

} // namespace zolt::desktop
