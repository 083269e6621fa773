#include "desktop/settings/AnsweringSettingsImpl.h"

#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/settings/frmProperties.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

namespace zolt::desktop {

AnsweringSettingsImpl::AnsweringSettingsImpl() = default;

AnsweringSettingsImpl::~AnsweringSettingsImpl() = default;

void AnsweringSettingsImpl::Load() {
    if (!properties_)
        properties_ = std::make_unique<frmProperties>();
}

void AnsweringSettingsImpl::Unload() {
    properties_.reset();
}

void AnsweringSettingsImpl::ShowProperties(int page) {
    Load();
    frmProperties& dialog = *properties_;
    dialog.trlTreeView1_NodeClick(dialog.pageNode(QString::number(page)));
    // Centred on the screen of the program's active window.
    if (QWidget* owner = QApplication::activeWindow(); owner && owner != &dialog)
        dialog.move(owner->geometry().center() - dialog.rect().center());
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    dialog.exec();
}

void AnsweringSettingsImpl::SelectLineState(int state) {
    if (properties_)
        properties_->SelectLineState(state);
}

// wired when the answering dialogs land
void AnsweringSettingsImpl::GetOptions() {}

// wired when the answering dialogs land
void AnsweringSettingsImpl::ShowAnsweringMode() {}

// wired when the answering dialogs land
void AnsweringSettingsImpl::SetNumOfRing(const QString&) {}

// wired when the answering dialogs land
void AnsweringSettingsImpl::SetGreetsMessage(const QString&) {}

// wired when the answering dialogs land
void AnsweringSettingsImpl::SetRecordMessage(bool) {}

// wired when the answering dialogs land
void AnsweringSettingsImpl::ShowVoiceMenu() {}

// wired when the answering dialogs land
void AnsweringSettingsImpl::ShowGreetCreator(const QString&, QComboBox*) {}

} // namespace zolt::desktop
