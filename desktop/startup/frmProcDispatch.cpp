// The service link's message events: each text is cut into parts, its
// keyword looked up and the message handed to its handler. A step that needs
// a missing or unreadable part is skipped; unknown keywords are ignored.

#include "common/ChannelMessage.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/GreetingFault.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/neighbours/AnsweringSettings.h"
#include "desktop/foundation/neighbours/MainWindow.h"
#include "desktop/startup/DesktopRequests.h"
#include "desktop/startup/LinkReactions.h"
#include "desktop/startup/ServiceProcess.h"
#include "desktop/startup/frmProc.h"

#include <QRegularExpression>

#include <limits>
#include <optional>

namespace zolt::desktop {

namespace {

std::optional<QString> part(const QStringList& parts, qsizetype n) {
    return n < parts.size() ? std::optional<QString>(parts.at(n)) : std::nullopt;
}

// Decimal digits with an optional sign, within the range of the type read.
template <class Int> std::optional<Int> whole(const std::optional<QString>& text) {
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    if (!text || !digits.match(*text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong n = text->toLongLong(&ok);
    if (!ok || n < std::numeric_limits<Int>::min() || n > std::numeric_limits<Int>::max())
        return std::nullopt;
    return static_cast<Int>(n);
}

// "True" or "False" in any letter case, or a number (0 false).
std::optional<bool> truth(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    if (text->compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text->compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        return false;
    if (const auto n = whole<qint64>(text))
        return *n != 0;
    return std::nullopt;
}

long lineOf(const QStringList& parts) {
    return whole<qint32>(part(parts, 1)).value_or(0);
}

// Panel 6 of the main window's status bar.
void showInStatusLine(const QString& text) {
    TrellisStatusBar* bar = neighbour<MainWindow>().trlStatusBar1();
    if (bar && bar->PanelCount() >= 6)
        bar->setPanelText(6, text);
}

using channel::callerId::kCommCid;
using channel::callerId::kTapiCid;
using channel::progress::kCommIdle;
using channel::progress::kTapiIdle;

} // namespace

void frmProc::udiIn_MessageArrived(const QString& text) {
    dispatchCallProgress(splitMessage(kChannelCallProgress, text));
}

void frmProc::uDiCallerID_MessageArrived(const QString& text) {
    const QStringList parts = splitMessage(kChannelCallerId, text);
    if (parts.first() == kTapiCid || parts.first() == kCommCid)
        dispatchCallProgress(parts);
}

void frmProc::udiIdle_MessageArrived(const QString& text) {
    const QStringList parts = splitMessage(kChannelEndOfCall, text);
    if (parts.first() == kTapiIdle || parts.first() == kCommIdle)
        dispatchCallProgress(parts);
}

void frmProc::udiMail_MessageArrived(const QString& text) {
    const QStringList parts = splitMessage(kChannelMailRelay, text);
    if (parts.first() != channel::mailRelay::kSendMail || parts.size() < 5)
        return;
    reactions().SendByQ(parts.at(1), parts.at(2), parts.at(3), parts.at(4));
}

void frmProc::udiProc_MessageArrived(const QString& text) {
    // Another program asked the service to end: its end is no failure.
    if (text == channel::process::kUnload)
        serviceProcess_->expectEnd();
    if (text != channel::process::kUpdateWww)
        return;
    // Reloads the answering dialog only when it is loaded.
    neighbour<AnsweringSettings>().GetOptions();
    neighbour<MainWindow>().GetDefaultAnswering();
}

void frmProc::dispatchCallProgress(const QStringList& parts) {
    const QString& keyword = parts.first();
    LinkReactions& handlers = reactions();
    const long line = lineOf(parts);
    const auto setRecCall = [this, &parts](qsizetype n) {
        if (const auto flag = truth(part(parts, n)))
            bRecCall = *flag;
    };
    const auto callerId = [&parts](auto handler) {
        if (parts.size() < 9)
            return;
        handler(parts.at(2), parts.at(3), parts.at(4), parts.at(5), parts.at(6), parts.at(7), parts.at(8));
    };

    if (keyword == channel::progress::kTapiIncoming) {
        handlers.HandleTapiIncoming(line);
        setRecCall(2);
    } else if (keyword == channel::progress::kCommIncoming) {
        handlers.HandleCommIncoming(line);
        setRecCall(2);
    } else if (keyword == channel::progress::kTapiRing) {
        if (const auto rings = whole<qint32>(part(parts, 2)))
            handlers.HandleTapiRing(line, *rings);
        setRecCall(3);
    } else if (keyword == kTapiCid) {
        callerId([&](const QString& a, const QString& b, const QString& c, const QString& d, const QString& e,
                     const QString& f,
                     const QString& g) { handlers.HandleTapiCallerID(line, a, b, c, d, e, f, g); });
    } else if (keyword == kCommCid) {
        callerId([&](const QString& a, const QString& b, const QString& c, const QString& d, const QString& e,
                     const QString& f,
                     const QString& g) { handlers.HandleCommCallerID(line, a, b, c, d, e, f, g); });
    } else if (keyword == channel::progress::kTapiConnected) {
        handlers.HandleTapiConnected(line);
    } else if (keyword == channel::progress::kTapiDisconnected) {
        handlers.HandleTapiDisconnected(line);
    } else if (keyword == channel::progress::kTapiDialing) {
        handlers.HandleTapiDialing();
    } else if (keyword == channel::progress::kPlayGreet) {
        handlers.HandlePlayGreet(line);
    } else if (keyword == channel::progress::kPlayLegalGreet) {
        handlers.HandlePlayLegalGreet(line);
    } else if (keyword == channel::progress::kRecMessage) {
        handlers.HandleRecMessage(line);
    } else if (keyword == channel::progress::kRecCall) {
        handlers.HandleRecCall(line);
    } else if (keyword == channel::progress::kLineStatus) {
        // Said with every status of an open line: it stands until one comes
        // without it, and shows over the line's state.
        const bool leftRinging = part(parts, 4) == channel::progress::kLeftRinging;
        if (!leftRinging)
            neighbour<MainWindow>().ShowLeftRinging(false, QString());
        if (part(parts, 4) == channel::progress::kServiceEnds) {
            // Closed for the service's end: no choice of the owner's.
            lineReport_.reset();
            handlers.HandleLineClosedAgainstChoice(line);
            return;
        }
        // A service answers again.
        showNoService(false);
        if (part(parts, 4) == channel::progress::kLineUnavailable) {
            // Lost or not to be opened: the owner still wants it open.
            lineReport_ = LineReport{1, false};
            handlers.HandleLineClosedAgainstChoice(line);
            return;
        }
        const auto state = whole<qint16>(part(parts, 2));
        const auto autoMode = truth(part(parts, 3));
        if (state && autoMode) {
            lineReport_ = LineReport{*state, *autoMode};
            handlers.HandleLineStatus(line, *state, *autoMode);
        }
        if (leftRinging)
            neighbour<MainWindow>().ShowLeftRinging(true, part(parts, 5).value_or(QString()));
    } else if (keyword == channel::progress::kLineNote) {
        // Follows "LineStatus": what keeps the open line from its provider.
        TrellisStatusBar* bar = neighbour<MainWindow>().trlStatusBar1();
        if (const auto note = part(parts, 2); note && bar && bar->PanelCount() >= 6)
            bar->setPanelText(6, bar->PanelText(6) + QStringLiteral(" - ") + *note);
    } else if (keyword == channel::progress::kMonitorDigit) {
        if (const auto digit = part(parts, 2))
            handlers.HandleMonitorDigit(line, *digit);
    } else if (keyword == kTapiIdle || keyword == kCommIdle) {
        if (const auto type = part(parts, 2))
            sCallType = *type;
        if (keyword == kTapiIdle)
            handlers.HandleTapiIdle(line);
        else
            handlers.HandleCommIdle(line);
    } else if (keyword == channel::progress::kMail) {
        if (const auto progress = part(parts, 2))
            showInStatusLine(*progress);
    } else if (keyword == kServiceNotice) {
        // Something no call notice carries: a balloon the owner sees after
        // the call too, and the status line meanwhile.
        if (const auto notice = part(parts, 2)) {
            MainWindow& main = neighbour<MainWindow>();
            // A greeting that cannot be played names its file: it stays
            // marked, and the balloon comes again only once the mark went
            // (the owner chose a greeting, or the file changed). It names
            // the greeting as the quick bar and the tray do.
            const auto greeting = part(parts, 3);
            const bool named = greeting && !greeting->isEmpty();
            const QString heard = part(parts, 4).value_or(QString());
            if (!named || main.ShowGreetingFault(*greeting, *notice, heard))
                main.DisplayBallonCallSetails(globals().gsAppTitle,
                                              named ? GreetingFaultText(*greeting, heard) : *notice);
            showInStatusLine(*notice);
        }
    } else if (keyword == kQuitRequest) {
        neighbour<MainWindow>().ExitApp();
    } else if (keyword == kShowRequest) {
        // A second start: where the service was given up, it is the owner's
        // try once more.
        StartServiceAgain();
    }
}

} // namespace zolt::desktop
