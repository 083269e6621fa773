#pragma once

#include "desktop/foundation/neighbours/ServiceLink.h"

#include <QString>

namespace zolt::desktop {

// What the service link hands on: the handlers of the line's events, the
// line-mode command and the windows the service link keeps (mail relay,
// dialler, call controller, pop-up). The service link's dispatch calls them
// by these names; the reactions to calls implement them. The line index
// comes first where a handler takes one; no handler uses it.
class LinkReactions {
public:
    // Does nothing: no handler, no window.
    static LinkReactions& nothing();
    virtual ~LinkReactions() = default;

    // Line status and call progress.
    virtual void HandleTapiDialing() = 0;
    virtual void HandleTapiConnected(long line) = 0;
    virtual void HandleTapiDisconnected(long line) = 0;
    virtual void HandlePlayGreet(long line) = 0;
    virtual void HandlePlayLegalGreet(long line) = 0;
    virtual void HandleRecMessage(long line) = 0;
    virtual void HandleRecCall(long line) = 0;
    // state: 0 line open, 1 closed.
    virtual void HandleLineStatus(long line, short state, bool autoMode) = 0;
    // The line closed without the owner choosing it (the service ends, or
    // the line was lost or could not be opened): shown closed, while the
    // owner's mode stays stored for the line's return or the next service.
    virtual void HandleLineClosedAgainstChoice(long line) = 0;
    virtual void HandleMonitorDigit(long line, const QString& digit) = 0;

    // Caller ID: the texts of the message's parts 2 to 8.
    virtual void HandleTapiCallerID(long line, const QString& callerName, const QString& callerNumber,
                                    const QString& contactName, const QString& pictureFile,
                                    const QString& showDetails, const QString& displayStyle,
                                    const QString& showController) = 0;
    virtual void HandleCommCallerID(long line, const QString& callerName, const QString& callerNumber,
                                    const QString& contactName, const QString& pictureFile,
                                    const QString& showDetails, const QString& displayStyle,
                                    const QString& showController) = 0;

    // Start and end of a call.
    virtual void HandleTapiIncoming(long line) = 0;
    virtual void HandleCommIncoming(long line) = 0;
    virtual void HandleTapiRing(long line, qint32 ringCount) = 0;
    virtual void HandleTapiIdle(long line) = 0;
    virtual void HandleCommIdle(long line) = 0;

    // mdlModemState.SetLineMode: 0 open, 1 closed, 2 automatic.
    virtual void SetLineMode(int nMode, const QString& sTimeOn, const QString& sTimeOff) = 0;

    // The mail relay frmMAPI: loaded with the service link, then queuing mails.
    virtual void LoadMailRelay() = 0;
    virtual void SendByQ(const QString& recipient, const QString& subject, const QString& content,
                         const QString& filePath) = 0;

    // The windows of the service link, as ServiceLink describes them.
    virtual void ShowDialer(const QString& number) = 0;
    virtual void ShowLineDisplay() = 0;
    virtual void UnloadLineDisplay() = 0;
    virtual void ShowMessenger(const MessengerOptions& options) = 0;
    virtual void UnloadMessenger() = 0;

    // The service link unloads: every window it keeps goes too.
    virtual void UnloadWindows() = 0;
};

} // namespace zolt::desktop
