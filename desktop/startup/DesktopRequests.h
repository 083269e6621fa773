#pragma once

#include "common/ChannelWords.h"

#include <QObject>
#include <QString>

#include <functional>

namespace zolt {
class uDi;
}

namespace zolt::desktop {

// Requests another zoltdesk of the same installation sends to the running one
// on channel 207, the channel the running one listens on: "-uia" asks it to
// quit, a second start asks it to show its main window. The running one
// acknowledges each with the request's text followed by "_OK", so that the
// asking one can tell "done" from "nobody there".
using channel::progress::kQuitRequest;
using channel::progress::kShowRequest;
QString acknowledgementOf(const QString& request);

// Sends request on control, attached to channel 207, and calls answered(true)
// once a running desktop acknowledged it; answered(false) at once when
// nobody took the text, or when no acknowledgement came within waitMs.
// answered runs once, from the event loop, while control lives.
void AskRunningDesktop(uDi& control, const QString& request, int waitMs, std::function<void(bool)> answered);

// The running desktop's side: listens on 207 from the moment its instance
// lock is held and raises a signal for each request. A request to quit is
// acknowledged as it arrives (the program may end in the handler); a request
// to show the window once the window shows (see Acknowledge).
class DesktopRequests : public QObject {
    Q_OBJECT
public:
    explicit DesktopRequests(QObject* parent = nullptr);

    // Attaches to 207; false when that failed for now (it is tried again
    // every quarter second until it succeeds).
    bool Listen();
    // Tells the asking desktops that the request has been carried out.
    void Acknowledge(const QString& request);

signals:
    void quitRequested();
    void showRequested();

private:
    void arrived(const QString& text);

    uDi* control_;
};

} // namespace zolt::desktop
