/*
 * Keeps one call of a SIP line as a state machine over the SipAgent that start creates. The
 * agent's callback posts each event to the event loop, where handle moves state_ from None through
 * Offering or Dialing to Connected and Disconnected, while answer, drop and dial act on the same
 * state and call id. Two timers drive the rest: ringTimer_ repeats the ring while a call is
 * offered, and autoIdle_ returns a call the far end ended to None when nobody drops it. endCall
 * clears the call alone; release also stops the agent and closes the lock descriptor.
 */
#include "platform/telephony/SipSession.h"

#include "platform/telephony/LineTypes.h"

#include <unistd.h>

namespace zolt::telephony::sip {

namespace {

// A call the far end ended goes idle by itself when the holder never drops it.
constexpr int kAutoIdleMs = 10000;

} // namespace

SipSession::SipSession(const SipConfig& config, int lockFd, Reread reread,
                       std::shared_ptr<RegistrarMinimum> minimum)
    : config_(config), reread_(std::move(reread)), minimum_(std::move(minimum)), lockFd_(lockFd) {
    // Rings repeat every ringPeriodMs of the config while the call is offered; ringOnce stops the
    // timer once the state has left Offering.
    ringTimer_.setInterval(config_.ringPeriodMs);
    connect(&ringTimer_, &QTimer::timeout, this, &SipSession::ringOnce);
    autoIdle_.setSingleShot(true);
    autoIdle_.setInterval(kAutoIdleMs);
    // A drop or a new call before the timeout leaves the state other than Disconnected, so a late
    // timeout then does nothing.
    connect(&autoIdle_, &QTimer::timeout, this, [this] {
        if (state_ != State::Disconnected)
            return;
        endCall();
        emit idle();
    });
}

SipSession::~SipSession() {
    release();
}

long SipSession::start() {
    // Events cross to the event loop queued; the thread is joined before
    // this object goes, so it never posts to a dead one.
    agent_ = std::make_unique<SipAgent>(
        config_, audio_.queue(),
        [this](AgentEvent event) {
            // The event is moved into the posted function, so handle later runs on the session's
            // thread with that event, not inside the SIP thread's callback.
            QMetaObject::invokeMethod(
                this, [this, event = std::move(event)] { handle(event); }, Qt::QueuedConnection);
        },
        minimum_);
    const long result = agent_->start();
    // Without an agent every line call answers NotOpen, so a failed start leaves the session as if
    // it had never started.
    if (result != LineResult::Success)
        agent_.reset();
    return result;
}

void SipSession::release() {
    if (agent_) {
        agent_->stop();
        agent_.reset();
    }
    ringTimer_.stop();
    autoIdle_.stop();
    state_ = State::None;
    call_ = 0;
    monitoring_ = false;
    audio_.setActive(false);
    lockFd_.reset();
}

long SipSession::answer() {
    if (!agent_)
        return LineResult::NotOpen;
    if (state_ == State::None)
        return LineResult::NoCall;
    if (state_ != State::Offering)
        return LineResult::InvalidCallState;
    state_ = State::Answering;
    ringTimer_.stop();
    agent_->answer(call_);
    return LineResult::Success;
}

long SipSession::drop() {
    if (!agent_)
        return LineResult::NotOpen;
    if (state_ == State::None)
        return LineResult::NoCall;
    agent_->hangup(call_);
    endCall();
    // idle is posted, not emitted, so its handlers run after drop has returned and the state is
    // already None.
    QMetaObject::invokeMethod(
        this, [this] { emit idle(); }, Qt::QueuedConnection);
    return LineResult::Success;
}

long SipSession::dial(const QString& number) {
    if (!agent_)
        return LineResult::NotOpen;
    if (state_ != State::None)
        return LineResult::InvalidCallState;
    const QString uri = dialUri(number, config_);
    if (uri.isEmpty())
        return LineResult::InvalidArgument;
    call_ = nextDial_++;
    state_ = State::Dialing;
    // Queued before the SIP thread gets the dial: a refusal it reports at
    // once then still arrives after the line has said it dials.
    QMetaObject::invokeMethod(
        this,
        [this, call = call_] {
            // Skipped when the call was dropped, refused or connected before the posted function
            // ran.
            if (call == call_ && state_ == State::Dialing)
                emit dialing();
        },
        Qt::QueuedConnection);
    agent_->dial(call_, uri);
    return LineResult::Success;
}

long SipSession::monitorDigits(bool on) {
    if (!agent_)
        return LineResult::NotOpen;
    if (state_ == State::None)
        return LineResult::NoCall;
    // Only a call in progress can be monitored; endCall and each new incoming call turn monitoring
    // off again.
    monitoring_ = on;
    return LineResult::Success;
}

void SipSession::handle(const AgentEvent& event) {
    if (!agent_)
        return;
    if (event.kind == AgentEvent::Kind::Incoming) {
        if (state_ != State::None) {
            // The SIP thread holds one call until the line lets it go.
            agent_->hangup(event.call);
            return;
        }
        state_ = State::Offering;
        call_ = event.call;
        name_ = event.name;
        number_ = event.number;
        rings_ = 0;
        monitoring_ = false;
        emit incomingCall();
        // A handler of incomingCall may answer, drop or close the line, so ringing starts only if
        // the agent still exists and the same call is still offered.
        if (agent_ && state_ == State::Offering && call_ == event.call) {
            ringOnce();
            ringTimer_.start();
        }
        return;
    }
    if (event.kind == AgentEvent::Kind::Registration) {
        emit registrationChanged(event.text, event.trouble);
        return;
    }
    if (event.kind == AgentEvent::Kind::RegistrationDue) {
        renewRegistration();
        return;
    }
    // Events of another call, such as a late Ended for a call already dropped (call_ reset to 0),
    // are ignored from here on.
    if (event.call != call_ || state_ == State::None)
        return;
    switch (event.kind) {
    case AgentEvent::Kind::Connected:
        if (state_ == State::Answering || state_ == State::Dialing) {
            state_ = State::Connected;
            audio_.setActive(true);
            emit connected();
        }
        break;
    case AgentEvent::Kind::Ended:
        farEndGone();
        break;
    case AgentEvent::Kind::Digit:
        if (state_ == State::Connected && monitoring_)
            emit digitReceived(event.digit);
        break;
    case AgentEvent::Kind::Audio:
        if (state_ == State::Connected)
            audio_.deliver(event.samples);
        break;
    case AgentEvent::Kind::Drained:
        audio_.drainedAt(event.generation);
        break;
    default:
        break;
    }
}

void SipSession::renewRegistration() {
    // A password corrected in the settings counts from the next try on.
    if (const std::optional<SipConfig> now = reread_ ? reread_() : std::nullopt) {
        config_.account = now->account;
        config_.registrar = now->registrar;
        config_.password = now->password;
        config_.displayName = now->displayName;
    }
    agent_->renewRegistration({config_.account, config_.registrar, config_.password, config_.displayName});
}

void SipSession::ringOnce() {
    if (state_ != State::Offering) {
        ringTimer_.stop();
        return;
    }
    const quint32 call = call_;
    // The call id is saved first because a handler of ring may drop the call; the caller ID then
    // goes out only if the same call is still there and has a name or a number.
    emit ring(++rings_);
    // The caller ID follows the first ring, as on a telephone line.
    if (rings_ == 1 && agent_ && call_ == call && !(name_.isEmpty() && number_.isEmpty()))
        emit callerId(name_, number_);
}

void SipSession::farEndGone() {
    // Ended may arrive again for the same call; the timer is not restarted then.
    if (state_ == State::Disconnected)
        return;
    ringTimer_.stop();
    audio_.setActive(false);
    state_ = State::Disconnected;
    autoIdle_.start();
    emit disconnected();
}

void SipSession::endCall() {
    ringTimer_.stop();
    autoIdle_.stop();
    audio_.setActive(false);
    state_ = State::None;
    call_ = 0;
    monitoring_ = false;
    name_.clear();
    number_.clear();
    rings_ = 0;
}

QString SipSession::dialUri(const QString& number, const SipConfig& config) {
    QString n = number.trimmed();
    if (n.isEmpty() || n.size() > 128)
        return {};
    if (n.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive))
        n = n.mid(4);
    const qsizetype at = n.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        // user@host[:port]: only characters a SIP URI takes as they stand.
        const QString user = n.left(at);
        const QString host = n.mid(at + 1);
        if (user.isEmpty() || host.isEmpty())
            return {};
        for (const QChar c : user) {
            if (c.unicode() > 127 ||
                !(c.isLetterOrNumber() || QStringLiteral("-_.!~*'()&=+$,;?/%").contains(c)))
                return {};
        }
        for (const QChar c : host) {
            if (c.unicode() > 127 || !(c.isLetterOrNumber() || QStringLiteral(".-:[]").contains(c)))
                return {};
        }
        return QStringLiteral("sip:") + user + QLatin1Char('@') + host;
    }
    // A telephone number goes to the provider; blanks and dashes are only
    // for the eye.
    QString digits;
    for (const QChar c : n) {
        if (c.isDigit() && c.unicode() < 128)
            digits += c;
        else if (c == QLatin1Char('*') || c == QLatin1Char('#') ||
                 (c == QLatin1Char('+') && digits.isEmpty()))
            digits += c;
        else if (!QStringLiteral(" -().").contains(c))
            return {};
    }
    // A bare number needs a registering account, since its host comes from the registrar setting.
    if (digits.isEmpty() || !config.registers())
        return {};
    QString host = config.registrar.trimmed();
    if (host.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive))
        host = host.mid(4);
    for (const QChar c : host) {
        if (c.unicode() > 127 || !(c.isLetterOrNumber() || QStringLiteral(".-:[]").contains(c)))
            return {};
    }
    // '#' must be escaped in a URI.
    digits.replace(QLatin1Char('#'), QStringLiteral("%23"));
    return QStringLiteral("sip:") + digits + QLatin1Char('@') + host;
}

} // namespace zolt::telephony::sip
