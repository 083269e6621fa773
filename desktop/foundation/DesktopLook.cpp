#include "desktop/foundation/DesktopLook.h"

#include "desktop/foundation/ProgramIcon.h"
#include "desktop/foundation/ReadableStyle.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <QWindow>

namespace zolt::desktop {

namespace {

// Watches every object of the application for the two moments the look
// needs: a window about to be shown for the first time, and a new palette.
class LookKeeper : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Polish:
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->isWindow())
                lookLikeADialog(widget);
            break;
        case QEvent::ApplicationPaletteChange:
            if (watched == qApp)
                keepDisabledTextsReadable();
            break;
        default:
            break;
        }
        return false;
    }

    static void keepDisabledTextsReadable() {
        const QPalette shown = QApplication::palette();
        const QPalette readable = readablePalette(shown);
        if (readable != shown)
            QApplication::setPalette(readable);
    }

private:
    static void lookLikeADialog(QWidget* window) {
        const Qt::WindowType type = window->windowType();
        if (type != Qt::Dialog && type != Qt::Sheet)
            return;
        const Qt::WindowFlags wanted = dialogWindowFlags(window->windowFlags());
        if (wanted == window->windowFlags())
            return;
        // Polished just before its first showing, possibly after its native
        // window was made: the window system hears of the change too.
        window->overrideWindowFlags(wanted);
        if (QWindow* handle = window->windowHandle())
            handle->setFlags(wanted);
    }
};

} // namespace

Qt::WindowFlags dialogWindowFlags(Qt::WindowFlags flags) {
    flags &= ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint |
               Qt::WindowFullscreenButtonHint | Qt::WindowSystemMenuHint);
    return flags | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}

void installDesktopLook(QApplication& app) {
    QApplication::setWindowIcon(programIcon());
    // Only Qt's own style is mended: a desktop's style follows its own theme.
    if (app.style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) == 0)
        QApplication::setStyle(new ReadableStyle(QStyleFactory::create(app.style()->name())));
    app.installEventFilter(new LookKeeper(&app));
    LookKeeper::keepDisabledTextsReadable();
}

} // namespace zolt::desktop
