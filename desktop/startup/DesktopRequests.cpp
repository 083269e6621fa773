/*
 * Carries start-up requests between two desktop processes over a uDi channel. AskRunningDesktop is
 * the asking side: a shared Pending record, held by both the arrival handler and a timer, reports
 * the outcome once. DesktopRequests is the listening side: Listen attaches to the progress
 * channel, retrying on a timer; arrived turns the quit and show texts into signals; Acknowledge
 * answers with the "_OK" text.
 */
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
        // Whichever comes first, the acknowledgement or the timer, clears answered, so the later
        // call returns at once. Disconnecting stops further arrivals from reaching this record.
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
    // Both lambdas hold pending by shared_ptr, so it lives until the timer has fired. With control
    // as context object, neither runs after control is destroyed.
    QTimer::singleShot(handed ? waitMs : 0, &control, [pending] { pending->finish(false); });
}

DesktopRequests::DesktopRequests(QObject* parent) : QObject(parent), control_(new uDi(this)) {
    control_->setObjectName(QStringLiteral("udiRequests"));
    connect(control_, &uDi::MessageArrived, this, &DesktopRequests::arrived);
}

bool DesktopRequests::Listen() {
    if (control_->Connect(kChannelCallProgress))
        return true;
    // Another process leaving the channel may remove its folder just as this
    // one attaches: try again until attached.
    auto* retry = new QTimer(this);
    retry->setInterval(250);
    // The timer deletes itself after the first successful attach; until then it fires every 250
    // ms.
    connect(retry, &QTimer::timeout, this, [this, retry] {
        if (control_->Connect(kChannelCallProgress))
            retry->deleteLater();
    });
    retry->start();
    return false;
}

void DesktopRequests::Acknowledge(const QString& request) {
    control_->Send(acknowledgementOf(request));
    control_->flush(1000);
}

void DesktopRequests::arrived(const QString& text) {
    if (text == kQuitRequest) {
        // Said before acting: quitting may end the program in the handler.
        Acknowledge(text);
        emit quitRequested();
    } else if (text == kShowRequest) {
        emit showRequested();
    }
}

} // namespace zolt::desktop
