#pragma once

#include "platform/telephony/SipConfig.h"

#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace zolt::telephony::sip {

class PlaybackQueue;

// What the SIP thread reports about a call. Calls are numbered from 1; a
// report of a call the holder no longer follows is stale and ignored.
struct AgentEvent {
    enum class Kind {
        Incoming,        // an INVITE rings: name and number hold the caller ID
        Ringback,        // the far end of a dialled call rings
        Connected,       // the far end answered, or acknowledged the answer: the call is on
        Ended,           // the far end hung up, cancelled, refused or vanished; status is the SIP code if any
        Digit,           // digit holds a touch-tone key
        Audio,           // samples holds a frame from the far end
        Drained,         // the playback queue ran empty; generation says which writes
        Registration,    // the standing with the registrar changed: text says how and why
        RegistrationDue, // a registration try is due: the holder answers with renewRegistration
    };
    Kind kind = Kind::Ended;
    quint32 call = 0;
    QString name;
    QString number;
    QString digit;
    int status = 0;
    quint64 generation = 0;
    QVector<qint16> samples;
    QString text;
    // Registration: calls through the registrar cannot come now.
    bool trouble = false;
};

// Who the line is at its provider; the settings may change them while the
// line is open.
struct SipCredentials {
    QString account;
    QString registrar;
    QString password;
    QString displayName;
};

// The Min-Expires a registrar answered "423 Interval Too Brief" with: every
// try with that registrar asks at least as much, across closes of the line.
class RegistrarMinimum {
public:
    // The registrar at uri's minimum in seconds, 0 when it named none.
    uint32_t seconds(const std::string& uri) const {
        std::lock_guard lock(mutex_);
        return uri == uri_ ? seconds_ : 0;
    }
    void set(const std::string& uri, uint32_t seconds) {
        std::lock_guard lock(mutex_);
        uri_ = uri;
        seconds_ = seconds;
    }
    // Forgets another registrar's minimum.
    void keepOnlyFor(const std::string& uri) {
        std::lock_guard lock(mutex_);
        if (uri != uri_)
            seconds_ = 0;
    }

private:
    mutable std::mutex mutex_;
    std::string uri_;
    uint32_t seconds_ = 0;
};

// The SIP user agent of one line: libre's loop on its own thread, which
// alone makes libre calls. Commands reach that thread through libre's
// message queue; events leave it through the sink, called on that thread.
class SipAgent {
public:
    using Sink = std::function<void(AgentEvent)>;

    // minimum outlives the agent: what the registrar asked of an earlier one.
    SipAgent(const SipConfig& config, std::shared_ptr<PlaybackQueue> playback, Sink sink,
             std::shared_ptr<RegistrarMinimum> minimum = {});
    ~SipAgent();
    SipAgent(const SipAgent&) = delete;
    SipAgent& operator=(const SipAgent&) = delete;

    // Starts the thread and binds the listening socket; a LineResult code.
    long start();
    // Ends every call and the registration, and joins the thread.
    void stop();

    void answer(quint32 call);
    // Ends the call whatever its state: BYE, CANCEL or a rejection.
    void hangup(quint32 call);
    // Dials uri as call; the uri was checked by the caller.
    void dial(quint32 call, const QString& uri);
    // Sends the registration try that RegistrationDue asked for, with these.
    void renewRegistration(const SipCredentials& credentials);

    struct Core;

private:
    void push(int id, void* data);

    SipConfig config_;
    std::shared_ptr<PlaybackQueue> playback_;
    Sink sink_;
    std::shared_ptr<RegistrarMinimum> minimum_;
    std::thread thread_;
    std::mutex mutex_;
    // The SIP thread's state; its queue takes commands while the thread runs.
    Core* core_ = nullptr;
};

} // namespace zolt::telephony::sip
