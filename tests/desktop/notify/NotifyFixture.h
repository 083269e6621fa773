#pragma once

#include "desktop/foundation/controlpack/TrellisPopupMenu.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "tests/desktop/support/DesktopFixture.h"
#include "tests/desktop/support/RecordingNeighbours.h"

#include <QDialog>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

namespace zolt::desktop::test {

// The settings keys of the events dialog's pages.
inline const QString kIn = QStringLiteral("Events\\TabInCommingCall");
inline const QString kDis = QStringLiteral("Events\\TabDisconnectCall");
inline const QString kAdv = QStringLiteral("Events\\Advanced");

// The notification dialogs in a temporary installation with the English
// text table; the main window, the contact card and the service link are
// recording fakes, the main window with a real status bar and menu. Help
// pages and the browser are recorded instead of opened, and every nested
// modal dialog goes to modal() instead of running.
class NotifyFixture : public DesktopFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    QString value(const QString& subkey, const QString& name) const;
    void setValue(const QString& subkey, const QString& name, const QString& text) const;
    void deleteValue(const QString& subkey, const QString& name) const;
    // Sound files for the dialogs' sound lists to offer.
    void writeSounds(const QStringList& names) const;
    // The main window's status panel image and the checked item of a menu pair.
    int panelImage(int panel) const { return bar_.PanelImage(panel); }
    bool menuChecked(const QString& key) const { return menu_->Checked(menu_->IndexForKey(key)); }
    // The texts of the message boxes shown so far.
    QStringList messageTexts() const;

    RecordingMainWindow main_;
    RecordingContactCard card_;
    RecordingServiceLink link_;
    TrellisStatusBar bar_;
    QWidget menuOwner_;
    std::unique_ptr<TrellisPopupMenu> menu_;
    QList<QUrl> helpPages_;
    QList<QUrl> browsed_;
    // Nested modal dialogs by object name; the runner answers each with
    // modalAnswer (called with the dialog) when set, else rejects it.
    QStringList modals_;
    std::function<int(QDialog&)> modalAnswer_;

private:
    std::unique_ptr<ScopedNeighbour<MainWindow>> mainScope_;
    std::unique_ptr<ScopedNeighbour<ContactCard>> cardScope_;
    std::unique_ptr<ScopedNeighbour<ServiceLink>> linkScope_;
};

} // namespace zolt::desktop::test
