#include "desktop/foundation/ModalWindows.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>

namespace zolt::desktop {

bool closeModalWindows() {
    bool closed = false;
    // Closing one may show or take others: asked again each time, bounded.
    for (int i = 0; i < 64; ++i) {
        QPointer<QWidget> modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        closed = true;
        if (auto* dialog = qobject_cast<QDialog*>(modal.data()))
            dialog->reject();
        else
            modal->close();
        // One that refuses to go is left to the exit that follows.
        if (modal && modal->isVisible())
            modal->hide();
    }
    return closed;
}

} // namespace zolt::desktop
