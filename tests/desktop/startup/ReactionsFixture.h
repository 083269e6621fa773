#pragma once

#include "desktop/foundation/controlpack/TrellisPopupMenu.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/controlpack/TrellisToolBar.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/startup/CallReactions.h"
#include "desktop/startup/ServiceLinkHost.h"
#include "platform/channel/uDi.h"
#include "tests/desktop/startup/StartupFixture.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>

namespace zolt::desktop::test {

// The text of a message on channels 205 to 210: fields joined by CR LF.
QString msg(const QStringList& parts);

// Message boxes that run a step of the test before they are answered, as
// messages arriving while a real box is open would.
class ScriptedAnswers : public QueuedDialogAnswers {
public:
    std::function<void()> whileOpen;
    short message(const MessageRequest& request) override {
        if (auto step = std::exchange(whileOpen, {}))
            step();
        return QueuedDialogAnswers::message(request);
    }
};

// The service link loaded with the real reactions in a temporary
// installation (service mode: no service is started), the English text
// table, a main window whose status bar, line button, line menu and folder
// tree are real controls, recorded call views, senders on the service's
// channels and a listener on the line-command channel.
class ReactionsFixture : public StartupFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs in SetUp just before the service link loads (settings the service
    // must find at its start).
    virtual void beforeLoad() {}
    // Sends text on a channel and returns once the service link has handled it.
    void deliver(long channel, const QString& text);
    void deliver(long channel, const QStringList& parts) { deliver(channel, msg(parts)); }
    // The line commands that reached channel 208, greetings left out.
    QStringList lineCommands() const;
    // Waits until n line commands (greetings left out) have arrived.
    bool waitForCommands(int n);

    frmProc& form() { return *host_->form(); }
    QString mainPanel() const { return bar_.PanelText(6); }
    QString controllerPanel() const;
    // The main window's calls that show something to the owner.
    QStringList shownCalls() const;

    // Set before SetUp: the service link starts the real service as a process.
    bool processMode_ = false;
    ScriptedAnswers scripted_;
    TrellisStatusBar bar_;
    TrellisToolBar toolbar_;
    QWidget menuOwner_;
    std::unique_ptr<TrellisPopupMenu> menu_;
    TrellisTreeView tree_;
    RecordingCallViews views_;
    std::unique_ptr<ScopedNeighbour<CallViews>> viewsScope_;
    std::unique_ptr<ServiceLinkHost> host_;
    std::unique_ptr<CallReactions> reactions_;

private:
    std::map<long, std::unique_ptr<uDi>> senders_;
    uDi commands_;
    QStringList commandTexts_;
    int handled_ = 0;
};

} // namespace zolt::desktop::test
