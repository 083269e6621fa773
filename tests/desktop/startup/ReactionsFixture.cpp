/*
 * Builds and tears down the environment shared by the call-reaction tests. SetUp fills the globals
 * and a main window that has real status bar, toolbar, menu and tree controls. It then loads the
 * service link with CallReactions and opens a sender on each service channel plus a listener on
 * the line-command channel. deliver sends a message followed by a sentinel and waits until a
 * listener connected after the form's own handlers has counted that sentinel. The remaining
 * helpers read what the tests saw: the line commands, the controller's panel and the main-window
 * calls that show something.
 */
#include "tests/desktop/startup/ReactionsFixture.h"
#include "tests/desktop/support/Controls.h"

#include "common/ChannelMessage.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/startup/frmLineDisplay.h"
#include "desktop/startup/frmProc.h"

namespace zolt::desktop::test {

namespace {

// This text is sent after each delivered message, and only this text raises handled_.
const QString kSentinel = QStringLiteral("Sentinel");

} // namespace

// With an empty list the result is an empty string, and with one part there is no separator.
QString msg(const QStringList& parts) {
    return parts.join(QStringLiteral("\r\n"));
}

// The order matters here. The main-window controls and timing must be in place before LoadForm,
// and the listeners are connected after it so that they run after the form's handlers.
void ReactionsFixture::SetUp() {
    StartupFixture::SetUp();
    globals().setDialogAnswers(&scripted_);
    // A non-zero answer means the English table did not load, and the rest of the setup is
    // skipped.
    ASSERT_EQ(mdlTrans::LoadTranslation(file(QStringLiteral("Trans/English"))), 0);
    DesktopGlobals& g = globals();
    // Service mode is simply the opposite of processMode_, which a subclass must set before SetUp.
    g.gbServiceMode = !processMode_;
    if (processMode_) {
        ASSERT_TRUE(linkServiceProgram());
    } else {
        // Service mode with the unit stopped: the link starts nothing.
        systemctl_.installUnitFor(install_.path(), QStringLiteral("inactive"));
    }
    g.gsTimeOn = QStringLiteral("4:00:00 PM");
    g.gsTimeOff = QStringLiteral("8:00:00 AM");
    g.gsCurrentFolder = QStringLiteral("Last");

    mainWindow_.IsLoadedAnswer = true;
    // Seven panels are added so that panel 6, which mainPanel reads, exists.
    for (int i = 1; i <= 7; ++i)
        bar_.AddPanel(QStringLiteral("panel %1").arg(i));
    mainWindow_.trlStatusBar1Answer = &bar_;
    toolbar_.AddButton(QString(), 0, QStringLiteral("line"), TrellisToolBar::kDropDown);
    mainWindow_.cToolbar1Answer = &toolbar_;
    menu_ = std::make_unique<TrellisPopupMenu>(&menuOwner_);
    menu_->AddItem(QStringLiteral("Open"), QString(), 0, 0, -1, false, true, QStringLiteral("stOpenLine"));
    menu_->AddItem(QStringLiteral("Close"), QString(), 0, 0, -1, false, true, QStringLiteral("stCloseLine"));
    mainWindow_.m_cMenuAnswer = menu_.get();
    TrellisTreeNode* root =
        tree_.Add(nullptr, TrellisTreeView::kTopLevel, QStringLiteral("\\Data\\"), "Data");
    tree_.Add(root, TrellisTreeView::kChild, QStringLiteral("Last"), QStringLiteral("Last calls"));
    g.goTodayNode = tree_.Add(root, TrellisTreeView::kChild, QStringLiteral("\\Data\\Log\\2026\\12\\14\\"),
                              QStringLiteral("14"));
    mainWindow_.trlTreeView1Answer = &tree_;
    // For as long as this scope is held, views_ serves as the CallViews neighbour.
    viewsScope_ = std::make_unique<ScopedNeighbour<CallViews>>(views_);

    host_ = std::make_unique<ServiceLinkHost>();
    host_->setTiming(shortTiming());
    reactions_ = std::make_unique<CallReactions>(*host_);
    // The wait after a call is shortened to 50 ms so that tests waiting on it stay short.
    reactions_->setAfterCallWaitMs(50);
    // No mail program: the relay's start fails quietly.
    reactions_->setMailProgram(file(QStringLiteral("no-postwick")));
    beforeLoad();
    // LoadForm reports completion through the callback, so loaded stays false if the form never
    // finishes loading.
    bool loaded = false;
    host_->LoadForm([&] { loaded = true; });
    ASSERT_TRUE(loaded);

    for (long channel : {kChannelCallProgress, kChannelCallerId, kChannelEndOfCall, kChannelMailRelay}) {
        auto sender = std::make_unique<uDi>();
        ASSERT_TRUE(sender->Connect(channel));
        senders_[channel] = std::move(sender);
    }
    // Connected after the service link's own handlers: runs once they are done.
    for (uDi* receiver : {form().udiIn, form().uDiCallerID, form().udiIdle, form().udiMail})
        QObject::connect(receiver, &uDi::MessageArrived,
                         [this](const QString& text) { handled_ += text == kSentinel ? 1 : 0; });
    ASSERT_TRUE(commands_.Connect(kChannelLineCommand));
    // "HELLO" greetings are left out, so commandTexts_ holds only the real line commands.
    QObject::connect(&commands_, &uDi::MessageArrived, [this](const QString& text) {
        if (text != QStringLiteral("HELLO"))
            commandTexts_ << text;
    });
    // Calls made while loading are dropped, so tests see only what their own messages cause.
    mainWindow_.calls.clear();
}

// Teardown runs in reverse order of setup. reactions_ was built on *host_, so it goes first, and
// goTodayNode is cleared because it points into tree_, which is destroyed with the fixture.
void ReactionsFixture::TearDown() {
    reactions_.reset();
    host_.reset();
    viewsScope_.reset();
    globals().goTodayNode = nullptr;
    StartupFixture::TearDown();
}

// before is taken before sending, so a sentinel counted from an earlier delivery can't end the
// wait early.
void ReactionsFixture::deliver(long channel, const QString& text) {
    const int before = handled_;
    ASSERT_TRUE(senders_[channel]->Send(text));
    ASSERT_TRUE(senders_[channel]->Send(kSentinel));
    ASSERT_TRUE(waitFor([&] { return handled_ > before; }));
}

QStringList ReactionsFixture::lineCommands() const {
    return commandTexts_;
}

// The count must only reach n, so extra commands still pass. The wait gives up after 5000 ms.
bool ReactionsFixture::waitForCommands(int n) {
    return waitFor([&] { return commandTexts_.size() >= n; }, 5000);
}

QString ReactionsFixture::controllerPanel() const {
    // When no line display is loaded, a marker text is returned instead, so tests can compare
    // without checking for null.
    frmLineDisplay* controller = reactions_->lineDisplay();
    return controller ? control<TrellisStatusBar>(*controller, "trlStatusBar1")->PanelText(1)
                      : QStringLiteral("(not loaded)");
}

// Only calls starting with these three prefixes are kept, plus a plain "Show()". Everything else
// the main window recorded is dropped.
QStringList ReactionsFixture::shownCalls() const {
    QStringList out;
    for (const QString& call : mainWindow_.calls) {
        if (call.startsWith(QStringLiteral("DisplayBallonCallSetails")) ||
            call.startsWith(QStringLiteral("DisplayCallControl")) ||
            call.startsWith(QStringLiteral("SetBlink")) || call == QStringLiteral("Show()"))
            out << call;
    }
    return out;
}

} // namespace zolt::desktop::test
