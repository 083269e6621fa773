#pragma once

#include "common/UniqueFd.h"
#include "platform/telephony/LineBackend.h"
#include "platform/telephony/SipAgent.h"
#include "platform/telephony/SipLineAudio.h"

#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace zolt::telephony::sip {

// The open SIP line: the call as the line engine sees it. Every event
// arrives from the SIP thread through the event loop.
class SipSession : public LineSession {
    Q_OBJECT
public:
    // Reads the line's settings as they are now; nullopt keeps those in use.
    using Reread = std::function<std::optional<SipConfig>()>;

    // lockFd: the held line lock, closed with the session. reread, when
    // given, is asked before every registration try. minimum: the
    // registrar's Min-Expires as earlier openings of the line learned it.
    SipSession(const SipConfig& config, int lockFd, Reread reread = {},
               std::shared_ptr<RegistrarMinimum> minimum = {});
    ~SipSession() override;

    // Starts the SIP thread; a LineResult code.
    long start();

    void release() override;
    long answer() override;
    long drop() override;
    long dial(const QString& number) override;
    long monitorDigits(bool on) override;
    bool isCallConnected() const override { return state_ == State::Connected; }
    LineAudio* audio() override { return &audio_; }

    // The SIP URI a dialled number goes to, or an empty text when the
    // number cannot be dialled with these settings.
    static QString dialUri(const QString& number, const SipConfig& config);

private:
    enum class State { None, Offering, Answering, Dialing, Connected, Disconnected };

    void handle(const AgentEvent& event);
    void ringOnce();
    void farEndGone();
    void endCall();

    void renewRegistration();

    SipConfig config_;
    Reread reread_;
    std::shared_ptr<RegistrarMinimum> minimum_;
    UniqueFd lockFd_;
    std::unique_ptr<SipAgent> agent_;
    SipLineAudio audio_;
    State state_ = State::None;
    quint32 call_ = 0;
    quint32 nextDial_ = 0x80000000u;
    QString name_;
    QString number_;
    long rings_ = 0;
    bool monitoring_ = false;
    QTimer ringTimer_;
    QTimer autoIdle_;
};

} // namespace zolt::telephony::sip
