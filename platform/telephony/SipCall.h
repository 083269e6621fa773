#pragma once

// The SIP thread's own state, shared by its signalling (SipAgent.cpp) and
// its call audio (SipCallAudio.cpp). Only these two include it.

#include "platform/telephony/InbandDigits.h"
#include "platform/telephony/RtpJitterBuffer.h"
#include "platform/telephony/SipAgent.h"

#include <re.h>

#include <future>
#include <memory>
#include <string>

namespace zolt::telephony::sip {

struct Call {
    SipAgent::Core* core = nullptr;
    quint32 id = 0;
    bool incoming = false;
    bool answered = false; // a final 2xx went out or came in
    bool acked = false;    // an answered incoming call got its ACK
    bool media = false;    // audio flows
    bool over = false;     // the far end or the network ended it
    sipsess* sess = nullptr;
    sdp_session* sdp = nullptr;
    sdp_media* sdpMedia = nullptr;
    struct rtp_sock* rtp = nullptr;
    telev* tel = nullptr;
    int sendPt = -1;
    bool alaw = false;
    int televPt = -1; // -1: no telephone events agreed
    bool keyOpen = false;
    // Where the far end's description says its audio is.
    sa raddr{};
    // The far end holds the call (its address is 0.0.0.0): it gets no audio.
    bool held = false;
    // Where its requests come from.
    sa peer{};
    // The source its audio comes from: the first packet's, until the address
    // and port of its description send (sourceNamed).
    sa source{};
    bool sourceKnown = false;
    bool sourceNamed = false;
    tmr pacer{};
    tmr watchdog{};
    tmr dialTimer{};
    tmr ackTimer{};
    uint64_t startMs = 0;
    uint64_t framesSent = 0;
    uint64_t lastRtpMs = 0;
    uint32_t ts = 0;
    bool marker = true;
    RtpJitterBuffer jitter;
    std::unique_ptr<InbandDigits> inband;
};

struct SipAgent::Core {
    SipConfig config;
    std::shared_ptr<PlaybackQueue> playback;
    Sink sink;
    std::promise<long> started;

    mqueue* mq = nullptr;
    dnsc* dns = nullptr;
    struct ::sip* stack = nullptr;
    sipsess_sock* sock = nullptr;
    sip_lsnr* lsnr = nullptr;
    // Sees each datagram on the SIP socket before libre does (SipAgent.cpp).
    udp_helper* arrivals = nullptr;
    void* arrivalSocket = nullptr;
    // The registration, and what the registrar made of it (SipRegistration.cpp).
    sip_dialog* regDialog = nullptr; // Call-ID, tag and CSeq of every REGISTER
    sip_auth* regAuth = nullptr;
    struct ::sip_request* regRequest = nullptr;
    tmr registerTimer{};                       // the next try: a refresh or a retry
    uint32_t regExpires = 0;                   // asked for in the try under way; 0 unregisters
    std::shared_ptr<RegistrarMinimum> minimum; // every try asks at least its Min-Expires
    bool registered = false;                   // the registrar holds the binding
    bool unregistering = false;
    bool credentialsGiven = false; // in the try under way
    bool resent = false;           // the try under way went out again once
    int failures = 0;              // tries in a row that did not register
    sa contact{};                  // where the last REGISTER's Contact is
    bool contactKnown = false;     // a REGISTER went out
    QString registration;          // the last standing reported
    tmr quitTimer{};
    bool quitting = false;     // told to quit: the loop ends once the sign-off is over
    bool stackClosing = false; // the last transactions have their grace
    sa laddr{};
    std::string user;
    std::string password;
    std::string displayName;
    std::string registrarUri;
    std::string aor;
    quint32 nextIncoming = 1;
    // At most one call, held until the line lets go of it.
    Call* call = nullptr;

    void post(AgentEvent e) const { sink(std::move(e)); }
    void post(AgentEvent::Kind kind, quint32 id, int status = 0) const {
        AgentEvent e;
        e.kind = kind;
        e.call = id;
        e.status = status;
        sink(std::move(e));
    }
};

// --- call audio (SipCallAudio.cpp) -------------------------------------------

// The call's RTP socket and this side's description; a libre error code.
int createMedia(Call* call);
// Reads the far end's description from msg (an offer or an answer). Held:
// usable, but the far end wants no audio now (its address is 0.0.0.0).
enum class Description { Usable, Held, Unusable };
Description decodeDescription(Call* call, const sip_msg* msg, bool offer);
void startMedia(Call* call);
void stopMedia(Call* call);
void postKey(Call* call, char key);

// --- signalling (SipAgent.cpp) -----------------------------------------------

// The account's name and password for a digest challenge.
int authenticate(char** username, char** password, const char* realm, void* arg);
// A caller's name or number, or a peer's reason phrase, as the line shows
// it: printable, bounded.
QString cleanCallerText(QString s, int limit);

// --- registration (SipRegistration.cpp) ---------------------------------------

// Registers as the settings say, when they name an account and a registrar.
void startRegistration(SipAgent::Core* core);
// The holder's answer to RegistrationDue: the account, registrar and
// password as the settings now say; the next try goes out with them.
void renewRegistration(SipAgent::Core* core, const SipCredentials& credentials);
// Unregisters (when registered) and stops trying.
void stopRegistration(SipAgent::Core* core);
// Lets go of everything the registration holds, sending nothing more.
void dropRegistration(SipAgent::Core* core);

// The sign-off is over, answered or not: a line that is quitting goes.
void signedOff(SipAgent::Core* core);

// The far end or the network ended the call: media stops, Ended goes out.
void endByFarEnd(Call* call, int status);

} // namespace zolt::telephony::sip
