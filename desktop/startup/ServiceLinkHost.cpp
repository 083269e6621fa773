/*
 * Implements ServiceLink by owning at most one frmProc window and forwarding calls to it or to a
 * LinkReactions object. The host registers itself in the desktop globals on construction and, on
 * destruction, unregisters only if it is still the one registered. Window-bound operations go to
 * the loaded frmProc. Line mode, dialler, line display, messenger and mail calls go to the
 * reactions, or to the do-nothing reactions when none is set. Unload detaches the window and
 * defers its deletion, keeping a guarded pointer so the host's destructor can still delete it.
 */
#include "desktop/startup/ServiceLinkHost.h"

#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/startup/LinkReactions.h"
#include "desktop/startup/frmProc.h"

#include <QGuiApplication>
#include <QScreen>

namespace zolt::desktop {

ServiceLinkHost::ServiceLinkHost(LinkReactions* reactions) : globals_(globals()), reactions_(reactions) {
    globals_.neighbours.set<ServiceLink>(this);
}

ServiceLinkHost::~ServiceLinkHost() {
    // Checks identity first, so a newer host that replaced this one in the registry is not
    // unregistered.
    if (globals_.neighbours.has<ServiceLink>() && &globals_.neighbours.get<ServiceLink>() == this)
        globals_.neighbours.set<ServiceLink>(nullptr);
    if (form_)
        form_->Form_Unload();
    form_.reset();
    for (const QPointer<frmProc>& pending : unloading_)
        delete pending.data();
}

LinkReactions& ServiceLinkHost::reactions() const {
    // Falls back to the shared empty reactions, so the forwarding methods below need no null test.
    return reactions_ ? *reactions_ : LinkReactions::nothing();
}

void ServiceLinkHost::setReactions(LinkReactions* reactions) {
    reactions_ = reactions;
    // The loaded window gets the new pointer now; windows loaded later get it in LoadForm.
    if (form_)
        form_->setReactions(reactions);
}

frmProc& ServiceLinkHost::LoadForm(std::function<void()> loaded) {
    if (!form_) {
        form_ = std::make_unique<frmProc>();
        form_->setReactions(reactions_);
        form_->setTiming(timing_);
        form_->Form_Load(std::move(loaded));
    } else if (loaded) {
        loaded();
    }
    return *form_;
}

bool ServiceLinkHost::IsLoaded() const {
    return form_ != nullptr;
}

void ServiceLinkHost::Load() {
    LoadForm();
}

void ServiceLinkHost::Unload() {
    if (!form_)
        return;
    // The windows kept by the reactions are dropped before the form itself unloads.
    reactions().UnloadWindows();
    form_->Form_Unload();
    form_->hide();
    // The caller may be one of the window's own handlers.
    frmProc* leaving = form_.release();
    // Drops entries whose windows are already deleted, so the list does not grow with every
    // unload.
    unloading_.removeAll(nullptr);
    unloading_.append(leaving);
    leaving->deleteLater();
}

QString ServiceLinkHost::sCallStatus() const {
    return form_ ? form_->sCallStatus : QStringLiteral("NOTHING");
}

// A send never loads the window: with the main window loaded, a load would
// start the service again (after the exit unloaded the link, for one).
bool ServiceLinkHost::SendProcess(const QString& text) {
    return form_ && form_->SendProcess(text);
}

bool ServiceLinkHost::SendSpeech(const QString& text) {
    return form_ && form_->SendSpeech(text);
}

bool ServiceLinkHost::SendLine(const QString& text) {
    return form_ && form_->SendLine(text);
}

bool ServiceLinkHost::EndServiceProcess() {
    return form_ && form_->EndServiceProcess();
}

void ServiceLinkHost::SetLineMode(int nMode, const QString& sTimeOn, const QString& sTimeOff) {
    reactions().SetLineMode(nMode, sTimeOn, sTimeOff);
}

void ServiceLinkHost::InstallRunServ(std::function<void()> done) {
    LoadForm().InstallRunServ(std::move(done));
}

void ServiceLinkHost::UnInstallRunServ(std::function<void()> done) {
    LoadForm().UnInstallRunServ(std::move(done));
}

void ServiceLinkHost::StartServiceProcess() {
    LoadForm().startServiceProcess();
}

void ServiceLinkHost::ShowServiceManager() {
    frmProc& window = LoadForm();
    window.RefreshServiceButtons();
    window.adjustSize();
    // Without a primary screen, the window keeps its current position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.exec();
}

void ServiceLinkHost::ShowDialer(const QString& number) {
    reactions().ShowDialer(number);
}

void ServiceLinkHost::ShowLineDisplay() {
    reactions().ShowLineDisplay();
}

void ServiceLinkHost::UnloadLineDisplay() {
    reactions().UnloadLineDisplay();
}

void ServiceLinkHost::ShowMessenger(const MessengerOptions& options) {
    reactions().ShowMessenger(options);
}

void ServiceLinkHost::UnloadMessenger() {
    reactions().UnloadMessenger();
}

void ServiceLinkHost::SendByQ(const QString& recipient, const QString& subject, const QString& content,
                              const QString& filePath) {
    reactions().SendByQ(recipient, subject, content, filePath);
}

} // namespace zolt::desktop
