/*
 * Records each signal of one Tapi as a short text appended to events, in the order the signals
 * arrive, so a test can compare the whole sequence or look for single entries.
 */
#pragma once

#include "platform/telephony/Tapi.h"

#include <QObject>
#include <QStringList>

#include <algorithm>

namespace zolt::test {

// Every event of a Tapi control as one text, in order.
class LineEvents : public QObject {
public:
    // Connections use this as the context object, so they end with the recorder; Ring carries its
    // count ("Ring 2"), CallerID joins name and number with "|", and registration texts are
    // prefixed by whether trouble is set.
    explicit LineEvents(telephony::Tapi* tapi) {
        using telephony::Tapi;
        connect(tapi, &Tapi::IncomingCall, this, [this] { events << QStringLiteral("IncomingCall"); });
        connect(tapi, &Tapi::Ring, this, [this](long n) { events << QStringLiteral("Ring %1").arg(n); });
        connect(tapi, &Tapi::CallerID, this, [this](const QString& name, const QString& number) {
            events << QStringLiteral("CallerID %1|%2").arg(name, number);
        });
        connect(tapi, &Tapi::Connected, this, [this] { events << QStringLiteral("Connected"); });
        connect(tapi, &Tapi::Disconnected, this, [this] { events << QStringLiteral("Disconnected"); });
        connect(tapi, &Tapi::Idle, this, [this] { events << QStringLiteral("Idle"); });
        connect(tapi, &Tapi::Dialing, this, [this] { events << QStringLiteral("Dialing"); });
        connect(tapi, &Tapi::DigitReceived, this,
                [this](const QString& d) { events << QStringLiteral("Digit ") + d; });
        connect(tapi, &Tapi::LineLost, this,
                [this](const QString& reason) { events << QStringLiteral("LineLost ") + reason; });
        connect(tapi, &Tapi::RegistrationChanged, this, [this](const QString& text, bool trouble) {
            events << (trouble ? QStringLiteral("Registration trouble: ")
                               : QStringLiteral("Registration: ")) +
                          text;
        });
    }
    // has needs an exact match, while count matches by prefix: count("Digit") over "Digit 1",
    // "Digit 2", "Digit #" gives 3.
    bool has(const QString& event) const { return events.contains(event); }
    qsizetype count(const QString& prefix) const {
        return std::count_if(events.cbegin(), events.cend(),
                             [&](const QString& e) { return e.startsWith(prefix); });
    }

    QStringList events;
};

} // namespace zolt::test
