#include "platform/telephony/SipAgent.h"

#include "platform/telephony/InbandDigits.h"
#include "platform/telephony/LineAudio.h"
#include "platform/telephony/LineTypes.h"
#include "platform/telephony/SipLineAudio.h"

#include <re.h>
#include <rem_g711.h>

#include <future>
#include <string>

#include <netinet/in.h>

namespace zolt::telephony::sip {

namespace {

enum Command { CmdAnswer = 1, CmdHangup, CmdDial, CmdQuit };

struct CallCommand {
    quint32 call = 0;
    std::string uri;
};

constexpr int kFrameMs = 20;
constexpr int kFrameSamples = kLineFrameSamples;
// A sender that fell further behind than this starts afresh instead of
// sending a burst.
constexpr uint64_t kMaxCatchUpFrames = 10;
constexpr int kPcmu = 0;
constexpr int kPcma = 8;
constexpr int kLocalTelevPt = 101;
// Ports of the call audio; rtp_listen picks a free pair at random.
constexpr uint16_t kRtpPortMin = 16384;
constexpr uint16_t kRtpPortMax = 32767;
// Once the loop is told to quit, pending transactions (a BYE, an
// unregistration) get this long to go out.
constexpr uint64_t kQuitGraceMs = 300;
constexpr uint32_t kRegisterExpires = 3600;

QString text(const pl& p) {
    return p.p && p.l ? QString::fromUtf8(p.p, qsizetype(p.l)) : QString();
}

// A caller's name or number as the line shows it: printable, bounded.
QString cleanCallerText(QString s, int limit) {
    s = s.trimmed();
    if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
        s = s.mid(1, s.size() - 2);
    QString out;
    for (const QChar c : std::as_const(s)) {
        if (c.isPrint())
            out += c;
    }
    return out.left(limit);
}

qint16 decodeSample(uint8_t byte, bool alaw) {
    return alaw ? g711_alaw2pcm(byte) : g711_ulaw2pcm(byte);
}

uint8_t encodeSample(qint16 sample, bool alaw) {
    // The encoders negate negative samples; -32768 has no positive twin.
    const qint16 s = sample == -32768 ? qint16(-32767) : sample;
    return alaw ? g711_pcm2alaw(s) : g711_pcm2ulaw(s);
}

} // namespace

struct Call {
    SipAgent::Core* core = nullptr;
    quint32 id = 0;
    bool incoming = false;
    bool answered = false; // a final 2xx went out or came in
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
    sa raddr{};
    tmr pacer{};
    tmr watchdog{};
    tmr dialTimer{};
    uint64_t startMs = 0;
    uint64_t framesSent = 0;
    uint64_t lastRtpMs = 0;
    uint32_t ts = 0;
    bool marker = true;
    QVector<qint16> inbound;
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
    sipreg* reg = nullptr;
    tmr quitTimer{};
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

namespace {

using Core = SipAgent::Core;

// --- call audio -------------------------------------------------------------

void sendFrame(Call* call) {
    qint16 frame[kFrameSamples];
    quint64 generation = 0;
    const bool drained = call->core->playback->take(frame, kFrameSamples, &generation);
    mbuf* mb = mbuf_alloc(RTP_HEADER_SIZE + kFrameSamples);
    if (mb) {
        mb->pos = mb->end = RTP_HEADER_SIZE;
        uint8_t* out = mb->buf + RTP_HEADER_SIZE;
        for (int i = 0; i < kFrameSamples; ++i)
            out[i] = encodeSample(frame[i], call->alaw);
        mb->end += kFrameSamples;
        rtp_send(call->rtp, &call->raddr, false, call->marker, uint8_t(call->sendPt), call->ts, mb);
        mem_deref(mb);
        call->marker = false;
    }
    call->ts += kFrameSamples;
    if (drained) {
        AgentEvent e;
        e.kind = AgentEvent::Kind::Drained;
        e.call = call->id;
        e.generation = generation;
        call->core->post(std::move(e));
    }
}

void pace(void* arg) {
    auto* call = static_cast<Call*>(arg);
    if (!call->media)
        return;
    const uint64_t due = (tmr_jiffies() - call->startMs) / kFrameMs + 1;
    if (due - call->framesSent > kMaxCatchUpFrames) {
        // The far end sees the gap in the timestamps.
        call->ts += uint32_t((due - 1 - call->framesSent) * kFrameSamples);
        call->framesSent = due - 1;
        call->marker = true;
    }
    while (call->framesSent < due) {
        sendFrame(call);
        ++call->framesSent;
    }
    tmr_start(&call->pacer, kFrameMs / 2, pace, call);
}

void stopMedia(Call* call) {
    call->media = false;
    tmr_cancel(&call->pacer);
    tmr_cancel(&call->watchdog);
    call->rtp = static_cast<struct rtp_sock*>(mem_deref(call->rtp));
}

void endByFarEnd(Call* call, int status) {
    if (call->over)
        return;
    call->over = true;
    tmr_cancel(&call->dialTimer);
    stopMedia(call);
    call->core->post(AgentEvent::Kind::Ended, call->id, status);
}

void watchdog(void* arg) {
    auto* call = static_cast<Call*>(arg);
    if (!call->media)
        return;
    if (tmr_jiffies() - call->lastRtpMs > uint64_t(call->core->config.rtpTimeoutMs)) {
        qWarning("SIP line: no audio from the far end for %d ms; the call is over",
                 call->core->config.rtpTimeoutMs);
        // Dropping the session sends the BYE.
        call->sess = static_cast<sipsess*>(mem_deref(call->sess));
        endByFarEnd(call, 0);
        return;
    }
    tmr_start(&call->watchdog, 1000, watchdog, call);
}

void startMedia(Call* call) {
    const sa* raddr = sdp_media_raddr(call->sdpMedia);
    if (raddr)
        call->raddr = *raddr;
    call->media = true;
    call->startMs = tmr_jiffies();
    call->lastRtpMs = call->startMs;
    call->framesSent = 0;
    call->marker = true;
    tmr_start(&call->pacer, 0, pace, call);
    tmr_start(&call->watchdog, 1000, watchdog, call);
}

void postKey(Call* call, char key) {
    AgentEvent e;
    e.kind = AgentEvent::Kind::Digit;
    e.call = call->id;
    e.digit = QString(QLatin1Char(key));
    call->core->post(std::move(e));
}

void receiveEvent(Call* call, mbuf* mb) {
    int event = -1;
    bool end = false;
    if (telev_recv(call->tel, mb, &event, &end) != 0)
        return;
    // A key is reported at its start, or at its end when its start was lost.
    const bool report = !end || !call->keyOpen;
    call->keyOpen = !end;
    const int key = telev_code2digit(event);
    if (report && key > 0)
        postKey(call, char(key));
}

void onRtp(const sa* /*src*/, const rtp_header* hdr, mbuf* mb, void* arg) {
    auto* call = static_cast<Call*>(arg);
    if (!call->media || !hdr || !mb)
        return;
    call->lastRtpMs = tmr_jiffies();
    if (int(hdr->pt) == call->televPt || (call->televPt >= 0 && hdr->pt == kLocalTelevPt)) {
        receiveEvent(call, mb);
        return;
    }
    if (hdr->pt != kPcmu && hdr->pt != kPcma)
        return;
    const bool alaw = hdr->pt == kPcma;
    // At most a quarter of a second per packet; anything longer is not audio
    // a telephone sends.
    const size_t n = std::min<size_t>(mbuf_get_left(mb), 2000);
    const uint8_t* in = mbuf_buf(mb);
    for (size_t i = 0; i < n; ++i)
        call->inbound.append(decodeSample(in[i], alaw));
    qsizetype at = 0;
    while (call->inbound.size() - at >= kFrameSamples) {
        AgentEvent e;
        e.kind = AgentEvent::Kind::Audio;
        e.call = call->id;
        e.samples = call->inbound.mid(at, kFrameSamples);
        if (call->inband)
            call->inband->feed(e.samples.constData(), kFrameSamples);
        call->core->post(std::move(e));
        at += kFrameSamples;
    }
    call->inbound.remove(0, at);
}

// --- SDP ----------------------------------------------------------------------

int createMedia(Call* call) {
    Core* core = call->core;
    sa rtpAddr = core->laddr;
    sa_set_port(&rtpAddr, 0);
    int err =
        rtp_listen(&call->rtp, IPPROTO_UDP, &rtpAddr, kRtpPortMin, kRtpPortMax, true, onRtp, nullptr, call);
    if (!err)
        err = sdp_session_alloc(&call->sdp, &core->laddr);
    if (!err)
        err = sdp_media_add(&call->sdpMedia, call->sdp, "audio", sa_port(rtp_local(call->rtp)), "RTP/AVP");
    if (!err)
        err = sdp_format_add(nullptr, call->sdpMedia, false, "0", "PCMU", 8000, 1, nullptr, nullptr, nullptr,
                             false, nullptr);
    if (!err)
        err = sdp_format_add(nullptr, call->sdpMedia, false, "8", "PCMA", 8000, 1, nullptr, nullptr, nullptr,
                             false, nullptr);
    if (!err)
        err = sdp_format_add(nullptr, call->sdpMedia, false, "101", "telephone-event", 8000, 1, nullptr,
                             nullptr, nullptr, false, "0-15");
    if (!err)
        err = sdp_media_set_lattr(call->sdpMedia, true, "ptime", "%d", kFrameMs);
    if (!err)
        err = telev_alloc(&call->tel, kFrameMs);
    return err;
}

// After the far end's description was read: the codec to send, whether
// telephone events were agreed, where the audio goes. False when no call
// audio can be had.
bool chooseFormats(Call* call) {
    sdp_media* m = call->sdpMedia;
    if (sdp_media_rport(m) == 0)
        return false;
    const sa* raddr = sdp_media_raddr(m);
    if (!raddr || !sa_isset(raddr, SA_ALL))
        return false;
    const sdp_format* chosen = nullptr;
    for (le* e = list_head(sdp_media_format_lst(m, false)); e; e = e->next) {
        const auto* fmt = static_cast<const sdp_format*>(e->data);
        if (!fmt || !fmt->sup || !fmt->name)
            continue;
        if (!str_casecmp(fmt->name, "PCMU") || !str_casecmp(fmt->name, "PCMA")) {
            chosen = fmt;
            break;
        }
    }
    if (!chosen || chosen->pt < 0 || chosen->pt > 127)
        return false;
    call->sendPt = chosen->pt;
    call->alaw = !str_casecmp(chosen->name, "PCMA");
    const sdp_format* events = sdp_media_rformat(m, "telephone-event");
    call->televPt = events && events->pt >= 0 && events->pt <= 127 ? events->pt : -1;
    if (call->televPt < 0 && !call->inband) {
        call->inband = std::make_unique<InbandDigits>([call](char key) { postKey(call, key); });
    }
    return true;
}

bool decodeDescription(Call* call, const sip_msg* msg, bool offer) {
    if (!msg || !msg->mb || !msg_ctype_cmp(&msg->ctyp, "application", "sdp") || mbuf_get_left(msg->mb) == 0)
        return false;
    const size_t pos = msg->mb->pos;
    const int err = sdp_decode(call->sdp, msg->mb, offer);
    msg->mb->pos = pos;
    return err == 0 && chooseFormats(call);
}

// --- session handlers ---------------------------------------------------------

int onOffer(mbuf** descp, const sip_msg* msg, void* arg) {
    // A new offer inside the call (hold, a moved far end).
    auto* call = static_cast<Call*>(arg);
    if (!decodeDescription(call, msg, true))
        return EPROTO;
    if (const sa* raddr = sdp_media_raddr(call->sdpMedia))
        call->raddr = *raddr;
    return sdp_encode(descp, call->sdp, false);
}

int onAnswer(const sip_msg* msg, void* arg) {
    auto* call = static_cast<Call*>(arg);
    return decodeDescription(call, msg, false) ? 0 : EPROTO;
}

void onProgress(const sip_msg* msg, void* arg) {
    auto* call = static_cast<Call*>(arg);
    if (msg && (msg->scode == 180 || msg->scode == 183))
        call->core->post(AgentEvent::Kind::Ringback, call->id, msg->scode);
}

void onEstablished(const sip_msg* /*msg*/, void* arg) {
    auto* call = static_cast<Call*>(arg);
    if (call->incoming || call->answered || call->over)
        return;
    tmr_cancel(&call->dialTimer);
    call->answered = true;
    if (call->sendPt < 0) {
        // Answered without a usable description: no audio, no call.
        call->sess = static_cast<sipsess*>(mem_deref(call->sess));
        endByFarEnd(call, 488);
        return;
    }
    startMedia(call);
    call->core->post(AgentEvent::Kind::Connected, call->id);
}

void onClose(int err, const sip_msg* msg, void* arg) {
    auto* call = static_cast<Call*>(arg);
    const int status = msg && !msg->req ? msg->scode : (err == ETIMEDOUT ? 408 : 0);
    endByFarEnd(call, status);
}

int authenticate(char** username, char** password, const char* /*realm*/, void* arg) {
    auto* core = static_cast<Core*>(arg);
    if (core->password.empty() || core->user.empty())
        return EAUTH;
    int err = str_dup(username, core->user.c_str());
    if (!err)
        err = str_dup(password, core->password.c_str());
    return err;
}

// --- calls ------------------------------------------------------------------

void destroyCall(Call* call) {
    tmr_cancel(&call->dialTimer);
    stopMedia(call);
    if (call->sess && call->incoming && !call->answered && !call->over)
        sipsess_reject(call->sess, 486, "Busy Here", "");
    // Dropping the session sends the BYE or the CANCEL its state asks for.
    mem_deref(call->sess);
    mem_deref(call->sdp);
    mem_deref(call->tel);
    delete call;
}

QString callerNumber(const uri& u) {
    if (u.user.l)
        return text(u.user);
    // tel: URIs carry the number where a host would be.
    return text(u.host);
}

void onIncoming(const sip_msg* msg, void* arg) {
    auto* core = static_cast<Core*>(arg);
    if (core->call) {
        sip_treply(nullptr, core->stack, msg, 486, "Busy Here");
        return;
    }
    auto* call = new Call;
    call->core = core;
    call->incoming = true;
    call->id = core->nextIncoming++;
    if (createMedia(call) != 0) {
        sip_treply(nullptr, core->stack, msg, 500, "Server Internal Error");
        destroyCall(call);
        return;
    }
    if (!decodeDescription(call, msg, true)) {
        sip_treply(nullptr, core->stack, msg, 488, "Not Acceptable Here");
        destroyCall(call);
        return;
    }
    const int err = sipsess_accept(&call->sess, core->sock, msg, 180, "Ringing", core->user.c_str(),
                                   "application/sdp", nullptr, authenticate, core, false, onOffer, onAnswer,
                                   onEstablished, nullptr, nullptr, onClose, call, "");
    if (err) {
        sip_treply(nullptr, core->stack, msg, 500, "Server Internal Error");
        destroyCall(call);
        return;
    }
    core->call = call;

    AgentEvent e;
    e.kind = AgentEvent::Kind::Incoming;
    e.call = call->id;
    sip_addr asserted{};
    const sip_hdr* pai = sip_msg_hdr(msg, SIP_HDR_P_ASSERTED_IDENTITY);
    if (pai && sip_addr_decode(&asserted, &pai->val) == 0) {
        e.name = text(asserted.dname);
        e.number = callerNumber(asserted.uri);
    } else {
        e.name = text(msg->from.dname);
        e.number = callerNumber(msg->from.uri);
    }
    e.name = cleanCallerText(e.name, 64);
    e.number = cleanCallerText(e.number, 64);
    core->post(std::move(e));
}

bool onRequest(const sip_msg* msg, void* arg) {
    auto* core = static_cast<Core*>(arg);
    if (!pl_strcmp(&msg->met, "OPTIONS")) {
        sip_treplyf(nullptr, nullptr, core->stack, msg, false, 200, "OK",
                    "Allow: INVITE, ACK, BYE, CANCEL, OPTIONS\r\nContent-Length: 0\r\n\r\n");
        return true;
    }
    return false;
}

void onDialTimeout(void* arg) {
    auto* call = static_cast<Call*>(arg);
    if (call->answered || call->over)
        return;
    // Dropping the unanswered session sends the CANCEL.
    call->sess = static_cast<sipsess*>(mem_deref(call->sess));
    endByFarEnd(call, 408);
}

void dial(Core* core, const CallCommand& command) {
    if (core->call) {
        core->post(AgentEvent::Kind::Ended, command.call, 486);
        return;
    }
    auto* call = new Call;
    call->core = core;
    call->id = command.call;
    core->call = call;
    mbuf* offer = nullptr;
    int err = createMedia(call);
    if (!err)
        err = sdp_encode(&offer, call->sdp, true);
    if (!err) {
        char from[256];
        if (!core->aor.empty())
            re_snprintf(from, sizeof from, "%s", core->aor.c_str());
        else
            re_snprintf(from, sizeof from, "sip:%s@%J", core->user.c_str(), &core->laddr);
        const char* route[] = {core->registrarUri.c_str()};
        const uint32_t routes = core->registrarUri.empty() ? 0 : 1;
        err = sipsess_connect(&call->sess, core->sock, command.uri.c_str(),
                              core->displayName.empty() ? nullptr : core->displayName.c_str(), from,
                              core->user.c_str(), routes ? route : nullptr, routes, "application/sdp", offer,
                              authenticate, core, false, onOffer, onAnswer, onProgress, onEstablished,
                              nullptr, nullptr, onClose, call, "");
    }
    mem_deref(offer);
    if (err) {
        qWarning("SIP line: cannot dial: %s", strerror(err));
        endByFarEnd(call, 0);
        return;
    }
    tmr_start(&call->dialTimer, uint64_t(core->config.dialTimeoutMs), onDialTimeout, call);
}

void answer(Core* core, quint32 id) {
    Call* call = core->call;
    if (!call || call->id != id || !call->incoming || call->answered || call->over)
        return;
    mbuf* desc = nullptr;
    int err = sdp_encode(&desc, call->sdp, false);
    if (!err)
        err = sipsess_answer(call->sess, 200, "OK", desc, "");
    mem_deref(desc);
    if (err) {
        qWarning("SIP line: cannot answer: %s", strerror(err));
        endByFarEnd(call, 0);
        return;
    }
    call->answered = true;
    startMedia(call);
    core->post(AgentEvent::Kind::Connected, call->id);
}

void hangup(Core* core, quint32 id) {
    if (!core->call || core->call->id != id)
        return;
    destroyCall(core->call);
    core->call = nullptr;
}

void stopLoop(void* /*arg*/) {
    re_cancel();
}

void quit(Core* core) {
    if (core->call) {
        destroyCall(core->call);
        core->call = nullptr;
    }
    // Dropping the registration unregisters.
    core->reg = static_cast<sipreg*>(mem_deref(core->reg));
    sip_close(core->stack, false);
    tmr_start(&core->quitTimer, kQuitGraceMs, stopLoop, core);
}

void onCommand(int id, void* data, void* arg) {
    auto* core = static_cast<Core*>(arg);
    std::unique_ptr<CallCommand> command(static_cast<CallCommand*>(data));
    switch (id) {
    case CmdAnswer:
        answer(core, command->call);
        break;
    case CmdHangup:
        hangup(core, command->call);
        break;
    case CmdDial:
        dial(core, *command);
        break;
    case CmdQuit:
        quit(core);
        break;
    default:
        break;
    }
}

void onRegistered(int err, const sip_msg* msg, void* arg) {
    auto* core = static_cast<Core*>(arg);
    // Status lines only: the password never leaves the digest.
    if (err)
        qWarning("SIP line: registration at %s failed: %s", core->registrarUri.c_str(), strerror(err));
    else if (msg && msg->scode >= 300)
        qWarning("SIP line: registration at %s refused: %u %s", core->registrarUri.c_str(), msg->scode,
                 qPrintable(cleanCallerText(text(msg->reason), 80)));
    else if (msg)
        qInfo("SIP line: registered at %s", core->registrarUri.c_str());
}

void onSipExit(void* /*arg*/) {
    re_cancel();
}

// The registrar as a SIP URI and its host, from "host", "host:port" or "sip:host[:port]".
bool registrarParts(const QString& registrar, std::string* uri, std::string* domain) {
    QString r = registrar.trimmed();
    if (r.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive))
        r = r.mid(4);
    for (const QChar c : std::as_const(r)) {
        if (!(c.isLetterOrNumber() || QStringLiteral(".-:[]").contains(c)) || c.unicode() > 127)
            return false;
    }
    if (r.isEmpty())
        return false;
    QString host = r;
    if (!r.startsWith(QLatin1Char('['))) {
        const qsizetype colon = r.indexOf(QLatin1Char(':'));
        if (colon >= 0)
            host = r.left(colon);
    } else {
        host = r.left(r.indexOf(QLatin1Char(']')) + 1);
    }
    *uri = ("sip:" + r).toStdString();
    *domain = host.toStdString();
    return !host.isEmpty();
}

long setup(Core* core) {
    const SipConfig& c = core->config;
    const QString address = c.listenAddress;
    if (address.isEmpty() || address == QLatin1String("0.0.0.0")) {
        if (net_default_source_addr_get(AF_INET, &core->laddr) != 0) {
            qWarning("SIP line: the machine has no address to listen on");
            return LineResult::ResourceUnavailable;
        }
    } else if (sa_set_str(&core->laddr, address.toLatin1().constData(), 0) != 0) {
        qWarning("SIP line: \"%s\" is not an address to listen on", qPrintable(address));
        return LineResult::ResourceUnavailable;
    }
    sa_set_port(&core->laddr, c.listenPort);
    core->user = c.account.isEmpty() ? std::string("zolt") : c.account.toStdString();
    core->password = c.password.toStdString();
    core->displayName = c.displayName.toStdString();

    sa servers[4];
    uint32_t serverCount = 4;
    if (dns_srv_get(nullptr, 0, servers, &serverCount) != 0)
        serverCount = 0;
    if (serverCount > 0 && dnsc_alloc(&core->dns, nullptr, servers, serverCount) != 0)
        core->dns = nullptr;

    int err = mqueue_alloc(&core->mq, onCommand, core);
    if (!err)
        err = sip_alloc(&core->stack, core->dns, 32, 32, 32, "Zolt", onSipExit, core);
    if (err) {
        qWarning("SIP line: cannot set up: %s", strerror(err));
        return LineResult::InitFailed;
    }
    err = sip_transp_add(core->stack, SIP_TRANSP_UDP, &core->laddr);
    if (err) {
        qWarning("SIP line: cannot listen on %s port %u: %s", qPrintable(address), unsigned(c.listenPort),
                 strerror(err));
        return LineResult::ResourceUnavailable;
    }
    err = sipsess_listen(&core->sock, core->stack, 32, onIncoming, core);
    if (!err)
        err = sip_listen(&core->lsnr, core->stack, true, onRequest, core);
    if (err) {
        qWarning("SIP line: cannot take calls: %s", strerror(err));
        return LineResult::InitFailed;
    }

    if (c.registers()) {
        std::string domain;
        if (!registrarParts(c.registrar, &core->registrarUri, &domain)) {
            qWarning("SIP line: \"%s\" is not a registrar", qPrintable(c.registrar));
        } else {
            core->aor = "sip:" + c.account.toStdString() + "@" + domain;
            err = sipreg_register(&core->reg, core->stack, core->registrarUri.c_str(), core->aor.c_str(),
                                  core->displayName.empty() ? nullptr : core->displayName.c_str(),
                                  core->aor.c_str(), kRegisterExpires, core->user.c_str(), nullptr, 0, 0,
                                  authenticate, core, false, onRegistered, core, nullptr, "");
            if (err)
                qWarning("SIP line: cannot register at %s: %s", core->registrarUri.c_str(), strerror(err));
        }
    }
    return LineResult::Success;
}

void teardown(Core* core) {
    if (core->call) {
        destroyCall(core->call);
        core->call = nullptr;
    }
    tmr_cancel(&core->quitTimer);
    core->reg = static_cast<sipreg*>(mem_deref(core->reg));
    core->lsnr = static_cast<sip_lsnr*>(mem_deref(core->lsnr));
    core->sock = static_cast<sipsess_sock*>(mem_deref(core->sock));
    if (core->stack)
        sip_close(core->stack, true);
    core->stack = static_cast<struct ::sip*>(mem_deref(core->stack));
    core->dns = static_cast<dnsc*>(mem_deref(core->dns));
    core->mq = static_cast<mqueue*>(mem_deref(core->mq));
}

void run(Core* core) {
    static std::once_flag once;
    std::call_once(once, [] { libre_init(); });
    // This thread's own loop, timers and sockets.
    re_thread_init();
    const long result = setup(core);
    if (result != LineResult::Success)
        teardown(core);
    core->started.set_value(result);
    if (result == LineResult::Success) {
        re_main(nullptr);
        teardown(core);
    }
    re_thread_close();
}

} // namespace

SipAgent::SipAgent(const SipConfig& config, std::shared_ptr<PlaybackQueue> playback, Sink sink)
    : config_(config), playback_(std::move(playback)), sink_(std::move(sink)) {}

SipAgent::~SipAgent() {
    stop();
}

long SipAgent::start() {
    std::lock_guard lock(mutex_);
    if (core_ || thread_.joinable())
        return LineResult::AlreadyOpen;
    auto core = std::make_unique<Core>();
    core->config = config_;
    core->playback = playback_;
    core->sink = sink_;
    std::future<long> started = core->started.get_future();
    Core* raw = core.get();
    thread_ = std::thread([raw] { run(raw); });
    const long result = started.get();
    if (result != LineResult::Success) {
        thread_.join();
        return result;
    }
    core_ = core.release();
    return result;
}

void SipAgent::stop() {
    {
        std::lock_guard lock(mutex_);
        if (!core_) {
            if (thread_.joinable())
                thread_.join();
            return;
        }
        mqueue_push(core_->mq, CmdQuit, new CallCommand);
    }
    thread_.join();
    std::lock_guard lock(mutex_);
    delete core_;
    core_ = nullptr;
}

void SipAgent::push(int id, void* data) {
    std::lock_guard lock(mutex_);
    if (!core_ || mqueue_push(core_->mq, id, data) != 0)
        delete static_cast<CallCommand*>(data);
}

void SipAgent::answer(quint32 call) {
    push(CmdAnswer, new CallCommand{call, {}});
}

void SipAgent::hangup(quint32 call) {
    push(CmdHangup, new CallCommand{call, {}});
}

void SipAgent::dial(quint32 call, const QString& uri) {
    push(CmdDial, new CallCommand{call, uri.toStdString()});
}

} // namespace zolt::telephony::sip
