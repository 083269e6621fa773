#pragma once

#include "desktop/startup/LinkReactions.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QTimer;

namespace zolt::desktop {

class ServiceLinkHost;
class frmDialer;
class frmLineDisplay;
class frmMAPI;
class frmMessenger;
class frmProc;

// How the desktop reacts to the service's reports on a call: the status line,
// the line state, the caller, the announcements at the start and the end of a
// call, and the windows the service link keeps (dialler, call controller,
// pop-up, mail relay). Registers itself as the reactions of the service link
// for its own life; the service link must outlive it.
class CallReactions final : public QObject, public LinkReactions {
    Q_OBJECT
public:
    explicit CallReactions(ServiceLinkHost& host);
    ~CallReactions() override;
    CallReactions(const CallReactions&) = delete;
    CallReactions& operator=(const CallReactions&) = delete;

    // Line status and call progress.
    void HandleTapiDialing() override;
    void HandleTapiConnected(long line) override;
    void HandleTapiDisconnected(long line) override;
    void HandlePlayGreet(long line) override;
    void HandlePlayLegalGreet(long line) override;
    void HandleRecMessage(long line) override;
    void HandleRecCall(long line) override;
    void HandleLineStatus(long line, short state, bool autoMode) override;
    void HandleLineClosedAgainstChoice(long line) override;
    void HandleMonitorDigit(long line, const QString& digit) override;

    // Caller ID.
    void HandleTapiCallerID(long line, const QString& callerName, const QString& callerNumber,
                            const QString& contactName, const QString& pictureFile,
                            const QString& showDetails, const QString& displayStyle,
                            const QString& showController) override;
    void HandleCommCallerID(long line, const QString& callerName, const QString& callerNumber,
                            const QString& contactName, const QString& pictureFile,
                            const QString& showDetails, const QString& displayStyle,
                            const QString& showController) override;

    // Start and end of a call.
    void HandleTapiIncoming(long line) override;
    void HandleCommIncoming(long line) override;
    void HandleTapiRing(long line, qint32 ringCount) override;
    void HandleTapiIdle(long line) override;
    void HandleCommIdle(long line) override;
    void DoInCallActions();
    void DoEndCallActions();

    // The status line: panel 1 of the call controller (loaded hidden when
    // needed) and panel 6 of the main window.
    void AddToLineDisplayStatusBar(const QString& text);

    // mdlModemState.SetLineMode.
    void SetLineMode(int nMode, const QString& sTimeOn, const QString& sTimeOff) override;

    // The mail relay.
    void LoadMailRelay() override;
    void SendByQ(const QString& recipient, const QString& subject, const QString& content,
                 const QString& filePath) override;

    // The windows.
    void ShowDialer(const QString& number) override;
    void ShowLineDisplay() override;
    void UnloadLineDisplay() override;
    void ShowMessenger(const MessengerOptions& options) override;
    // Closes and destroys the pop-up at once, without its slide.
    void UnloadMessenger() override;
    void UnloadWindows() override;

    // The loaded windows, nullptr when not loaded.
    frmDialer* dialer() const;
    frmLineDisplay* lineDisplay() const;
    frmMessenger* messenger() const;
    frmMAPI* mailRelay() const;
    // Load the window hidden when it is not loaded.
    frmLineDisplay& LoadLineDisplay();
    frmMessenger& LoadMessenger();
    // Loads the dialler without showing it (ShowDialer shows it modal).
    frmDialer& LoadDialer();

    // The pause after a call before the service is greeted again; tests
    // shorten it.
    void setAfterCallWaitMs(int ms);
    // The mail program the relay starts (empty: the installation's postwick).
    void setMailProgram(const QString& program);

private:
    frmProc* form() const;
    // A call ended: the end-of-call handlers' shared steps.
    void handleIdle();
    void handleIncoming();
    void handleCallerId(const QString& name, const QString& number, const QString& contact,
                        const QString& picture, const QString& showDetails, const QString& style,
                        const QString& showController);
    void fillMessenger(frmMessenger& popup) const;
    // The caller fields at the start of a call: an unknown caller.
    void forgetCaller();
    void dialerCallEnded();
    void readBackCallSettings();
    void refreshMainWindow();
    // The line button, gnLineState, the status line and the menu for a line
    // state; the stored mode is not touched.
    void showLineState(short state, bool autoMode);
    template <class Window> void unloadLater(QPointer<Window>& window);

    ServiceLinkHost& host_;
    QPointer<frmDialer> dialer_;
    QPointer<frmLineDisplay> lineDisplay_;
    QPointer<frmMessenger> messenger_;
    // Unloaded windows not deleted yet.
    QList<QPointer<QWidget>> leaving_;
    std::unique_ptr<frmMAPI> mailRelay_;
    QString mailProgram_;
    // Counts the calls that ended, so a late report can tell that its call is over.
    quint64 callsEnded_ = 0;
    QTimer* tmrAfterCall_ = nullptr;
};

} // namespace zolt::desktop
