/*
 * Serves the AnsweringSettings interface by owning one frmProperties and one frmAnsweringMode and
 * passing calls on to them. Load creates whichever is missing and Unload destroys both. The Show
 * methods load first, while GetOptions, SelectLineState and the Set and Mark methods do nothing
 * until Load has run. The voice menu and the greeting creator are instead built on the stack for
 * each showing and are gone when it ends.
 */
#include "desktop/settings/AnsweringSettingsImpl.h"

#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/settings/frmAccessPhoneProp.h"
#include "desktop/settings/frmAnsweringMode.h"
#include "desktop/settings/frmGreetCreator.h"
#include "desktop/settings/frmProperties.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

namespace zolt::desktop {

AnsweringSettingsImpl::AnsweringSettingsImpl() = default;

AnsweringSettingsImpl::~AnsweringSettingsImpl() = default;

void AnsweringSettingsImpl::Load() {
    // Only missing dialogs are created, so the Load call inside each Show method keeps any state
    // an existing dialog holds.
    if (!properties_)
        properties_ = std::make_unique<frmProperties>();
    if (!answering_)
        answering_ = std::make_unique<frmAnsweringMode>();
}

void AnsweringSettingsImpl::Unload() {
    answering_.reset();
    properties_.reset();
}

void AnsweringSettingsImpl::ShowProperties(int page) {
    Load();
    frmProperties& dialog = *properties_;
    // The tree node is looked up by the page number as text, and the page is chosen before the
    // dialog shows.
    dialog.trlTreeView1_NodeClick(dialog.pageNode(QString::number(page)));
    // Centred on the screen of the program's active window.
    if (QWidget* owner = QApplication::activeWindow(); owner && owner != &dialog)
        dialog.move(owner->geometry().center() - dialog.rect().center());
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    // Blocks until the dialog closes; the dialog stays loaded afterwards.
    dialog.exec();
}

void AnsweringSettingsImpl::SelectLineState(int state) {
    if (!properties_)
        return;
    properties_->SelectLineState(state);
    // The service reports its line once it has opened it, by then having
    // published its voices and the device it took.
    if (properties_->isVisible())
        properties_->RefreshLists(false);
}

void AnsweringSettingsImpl::GetOptions() {
    if (answering_)
        answering_->GetOptions();
}

void AnsweringSettingsImpl::ShowAnsweringMode() {
    Load();
    answering_->ShowModal();
}

void AnsweringSettingsImpl::SetNumOfRing(const QString& text) {
    if (answering_)
        answering_->SetNumOfRing(text);
}

void AnsweringSettingsImpl::SetGreetsMessage(const QString& text) {
    if (answering_)
        answering_->SetGreetsMessage(text);
}

void AnsweringSettingsImpl::MarkGreeting(const QString& name, const QString& text) {
    if (answering_)
        answering_->MarkGreeting(name, text);
}

void AnsweringSettingsImpl::SetRecordMessage(bool on) {
    if (answering_)
        answering_->SetRecordMessage(on);
}

void AnsweringSettingsImpl::ShowVoiceMenu() {
    // Parented to the active window and destroyed when the call returns.
    frmAccessPhoneProp dialog(QApplication::activeWindow());
    dialog.exec();
}

void AnsweringSettingsImpl::ShowGreetCreator(const QString& sGREET_OR_LEGAL, QComboBox* list) {
    frmGreetCreator dialog(QApplication::activeWindow());
    // Both are set before exec, so the dialog has them when it shows.
    dialog.sGREET_OR_LEGAL = sGREET_OR_LEGAL;
    dialog.SetCombList(list);
    dialog.exec();
}

} // namespace zolt::desktop
