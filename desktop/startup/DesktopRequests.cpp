#include "desktop/startup/DesktopRequests.h"

#include "common/ChannelMessage.h"
#include "platform/channel/uDi.h"

#include <QPointer>
#include <QTimer>

#include <memory>

namespace zolt::desktop {

QString acknowledgementOf(const QString& request) {
    return request + QStringLiteral("_OK");
}

void AskRunningDesktop(uDi& control, const QString& request, int waitMs, std::function<void(bool)> answered) {
    struct Pending {
        std::function<void(bool)> answered;
        QMetaObject::Connection arrival;
        void finish(bool acknowledged) {
            if (!answered)
                return;
            QObject::disconnect(arrival);
            const auto call = std::move(answered);
            answered = nullptr;
            call(acknowledged);
        }
    };
    auto pending = std::make_shared<Pending>();
    pending->answered = std::move(answered);
    const QString expected = acknowledgementOf(request);
    pending->arrival =
        QObject::connect(&control, &uDi::MessageArrived, &control, [pending, expected](const QString& text) {
            if (text == expected)
                pending->finish(true);
        });
    // Nobody on the channel: nothing to wait for.
    const bool handed = control.Send(request) && control.lastReceivers() > 0;
    QTimer::singleShot(handed ? waitMs : 0, &control, [pending] { pending->finish(false); });
}

DesktopRequests::DesktopRequests(QObject* parent) : QObject(parent), control_(new uDi(this)) {
    control_->setObjectName(QStringLiteral("udiRequests"));
    connect(control_, &uDi::MessageArrived, this, &DesktopRequests::arrived);
}

bool DesktopRequests::Listen() {
    return control_->Connect(kChannelCallProgress);
}

void DesktopRequests::arrived(const QString& text) {
    if (text != kQuitRequest && text != kShowRequest)
        return;
    // Said before acting: quitting may end the program in the handler.
    control_->Send(acknowledgementOf(text));
    control_->flush(1000);
    if (text == kQuitRequest)
        emit quitRequested();
    else
        emit showRequested();
}

} // namespace zolt::desktop
