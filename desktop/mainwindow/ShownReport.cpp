#include "desktop/mainwindow/ShownReport.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace zolt::desktop {

namespace {

class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* window) : QObject(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // The window's children paint in the same pass, after it: the
            // line goes out once the pass is over.
            QTimer::singleShot(0, this, [this] {
                std::fputs("zoltdesk: main window shown\n", stderr);
                std::fflush(stderr);
                deleteLater();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

} // namespace

void reportFirstPaint(QWidget* window) {
    if (!window || !qEnvironmentVariableIsSet("ZOLT_REPORT_SHOWN"))
        return;
    window->installEventFilter(new FirstPaint(window));
}

} // namespace zolt::desktop
