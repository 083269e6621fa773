#include "platform/telephony/SipAgent.h"

#include "platform/telephony/LineTypes.h"
#include "platform/telephony/SipCall.h"
#include "platform/telephony/SipRequestCheck.h"

namespace zolt::telephony::sip {

namespace {

enum Command { CmdAnswer = 1, CmdHangup, CmdDial, CmdRegister, CmdQuit };

struct CallCommand {
    quint32 call = 0;
    std::string uri;
    SipCredentials credentials;
};

// Once the loop is told to quit, the sign-off gets this long to be answered
// (a challenge of it answered too); then pending transactions (a BYE) get
// the grace to go out.
constexpr uint64_t kSignOffLimitMs = 2000;
constexpr uint64_t kQuitGraceMs = 300;

QString text(const pl& p) {
    return p.p && p.l ? QString::fromUtf8(p.p, qsizetype(p.l)) : QString();
}

} // namespace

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

int authenticate(char** username, char** password, const char* /*realm*/, void* arg) {
    auto* core = static_cast<SipAgent::Core*>(arg);
    if (core->password.empty() || core->user.empty())
        return EAUTH;
    int err = str_dup(username, core->user.c_str());
    if (!err)
        err = str_dup(password, core->password.c_str());
    return err;
}

namespace {
void closeStack(void* arg);
} // namespace

void signedOff(SipAgent::Core* core) {
    if (core->quitting)
        closeStack(core);
}

void endByFarEnd(Call* call, int status) {
    if (call->over)
        return;
    call->over = true;
    tmr_cancel(&call->dialTimer);
    tmr_cancel(&call->ackTimer);
    stopMedia(call);
    call->core->post(AgentEvent::Kind::Ended, call->id, status);
}

namespace {

using Core = SipAgent::Core;

// --- session handlers ---------------------------------------------------------

int onOffer(mbuf** descp, const sip_msg* msg, void* arg) {
    // A new offer inside the call: a far end that moved, or one that holds
    // the call (it then gets no audio until it offers an address again).
    auto* call = static_cast<Call*>(arg);
    if (decodeDescription(call, msg, true) == Description::Unusable)
        return EPROTO;
    return sdp_encode(descp, call->sdp, false);
}

int onAnswer(const sip_msg* msg, void* arg) {
    auto* call = static_cast<Call*>(arg);
    return decodeDescription(call, msg, false) == Description::Unusable ? EPROTO : 0;
}

void onProgress(const sip_msg* msg, void* arg) {
    auto* call = static_cast<Call*>(arg);
    if (msg && (msg->scode == 180 || msg->scode == 183))
        call->core->post(AgentEvent::Kind::Ringback, call->id, msg->scode);
}

void onEstablished(const sip_msg* msg, void* arg) {
    auto* call = static_cast<Call*>(arg);
    if (call->over)
        return;
    if (call->incoming) {
        // The caller's ACK: only now is the call connected.
        if (!call->answered || call->acked)
            return;
        tmr_cancel(&call->ackTimer);
        call->acked = true;
        call->core->post(AgentEvent::Kind::Connected, call->id);
        return;
    }
    if (call->answered)
        return;
    tmr_cancel(&call->dialTimer);
    call->answered = true;
    if (msg)
        call->peer = msg->src;
    if (call->sendPt < 0) {
        // Answered without a usable description: no audio, no call.
        call->sess = static_cast<sipsess*>(mem_deref(call->sess));
        endByFarEnd(call, 488);
        return;
    }
    startMedia(call);
    call->core->post(AgentEvent::Kind::Connected, call->id);
}

// libre itself ends an answer never acknowledged after the standard 64*T1:
// it sends the BYE and closes the session. A shorter wait is the line's own.
bool ownAckTimeout(const Core* core) {
    return core->config.ackTimeoutMs < 64 * SIP_T1;
}

void onAckTimeout(void* arg) {
    auto* call = static_cast<Call*>(arg);
    if (call->acked || call->over)
        return;
    qWarning("SIP line: the caller never acknowledged the answer; the call is over");
    if (sip_dialog* dialog = sipsess_dialog(call->sess))
        sip_drequestf(nullptr, call->core->stack, true, "BYE", dialog, 0, nullptr, nullptr, nullptr, nullptr,
                      "Content-Length: 0\r\n\r\n");
    call->sess = static_cast<sipsess*>(mem_deref(call->sess));
    endByFarEnd(call, 408);
}

void onClose(int err, const sip_msg* msg, void* arg) {
    auto* call = static_cast<Call*>(arg);
    const int status = msg && !msg->req ? msg->scode : (err == ETIMEDOUT ? 408 : 0);
    endByFarEnd(call, status);
}

// --- calls ------------------------------------------------------------------

void destroyCall(Call* call) {
    tmr_cancel(&call->dialTimer);
    tmr_cancel(&call->ackTimer);
    stopMedia(call);
    // No header lines of our own: given any, even none, the library leaves
    // the reply unterminated for them and the caller never learns of the end.
    if (call->sess && call->incoming && !call->answered && !call->over)
        sipsess_reject(call->sess, 486, "Busy Here", nullptr);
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
    call->peer = msg->src;
    if (createMedia(call) != 0) {
        sip_treply(nullptr, core->stack, msg, 500, "Server Internal Error");
        destroyCall(call);
        return;
    }
    if (decodeDescription(call, msg, true) != Description::Usable) {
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

QByteArray bytes(const pl& p) {
    return p.p ? QByteArray(p.p, qsizetype(p.l)) : QByteArray();
}

// Every value of one header, in order.
QByteArrayList headerValues(const sip_msg* msg, sip_hdrid id) {
    QByteArrayList values;
    sip_msg_hdr_apply(
        msg, true, id,
        [](const sip_hdr* hdr, const sip_msg*, void* arg) {
            static_cast<QByteArrayList*>(arg)->append(bytes(hdr->val));
            return false;
        },
        &values);
    return values;
}

QByteArray body(const sip_msg* msg) {
    return msg->mb ? QByteArray(reinterpret_cast<const char*>(mbuf_buf(msg->mb)),
                                qsizetype(mbuf_get_left(msg->mb)))
                   : QByteArray();
}

// Why an INVITE cannot be taken as it stands; empty when it can.
QString inviteFault(const sip_msg* msg) {
    RequestText r;
    r.method = bytes(msg->met);
    r.via = headerValues(msg, SIP_HDR_VIA);
    r.to = headerValues(msg, SIP_HDR_TO);
    r.from = headerValues(msg, SIP_HDR_FROM);
    r.callId = headerValues(msg, SIP_HDR_CALL_ID);
    r.cseq = headerValues(msg, SIP_HDR_CSEQ);
    r.maxForwards = headerValues(msg, SIP_HDR_MAX_FORWARDS);
    r.contentLength = headerValues(msg, SIP_HDR_CONTENT_LENGTH);
    r.body = body(msg);
    QString fault = requestFault(r);
    if (fault.isEmpty() && msg_ctype_cmp(&msg->ctyp, "application", "sdp"))
        fault = descriptionFault(r.body);
    return fault;
}

// libre's transaction layer takes a CANCEL that matches a ringing call
// before any listener sees it: its length is checked as it arrives.
bool onDatagram(sa* src, mbuf* mb, void* arg) {
    auto* core = static_cast<Core*>(arg);
    static constexpr char kCancel[] = "CANCEL ";
    constexpr size_t kCancelSize = sizeof kCancel - 1;
    if (mbuf_get_left(mb) < kCancelSize || memcmp(mbuf_buf(mb), kCancel, kCancelSize) != 0)
        return false;
    const size_t start = mb->pos;
    sip_msg* msg = nullptr;
    if (sip_msg_decode(&msg, mb) != 0) {
        mb->pos = start;
        return false; // libre drops what it cannot read
    }
    const bool malformed = !lengthFault(headerValues(msg, SIP_HDR_CONTENT_LENGTH), body(msg)).isEmpty();
    mb->pos = start;
    if (malformed) {
        msg->sock = mem_ref(core->arrivalSocket);
        msg->src = *src;
        msg->tp = SIP_TRANSP_UDP;
        sip_reply(core->stack, msg, 400, "Bad Request");
    }
    mem_deref(msg);
    return malformed;
}

bool sendAsItIs(int* /*err*/, sa* /*dst*/, mbuf* /*mb*/, void* /*arg*/) {
    return false;
}

// Sees every request before the sessions do.
bool onRequest(const sip_msg* msg, void* arg) {
    auto* core = static_cast<Core*>(arg);
    // libre keeps its UDP socket to itself; a request names it.
    if (!core->arrivals && msg->tp == SIP_TRANSP_UDP && msg->sock) {
        core->arrivalSocket = msg->sock;
        udp_register_helper(&core->arrivals, static_cast<udp_sock*>(msg->sock), 0, sendAsItIs, onDatagram,
                            core);
    }
    const bool invite = !pl_strcmp(&msg->met, "INVITE");
    const QString fault =
        invite ? inviteFault(msg) : lengthFault(headerValues(msg, SIP_HDR_CONTENT_LENGTH), body(msg));
    if (!fault.isEmpty()) {
        // Malformed: refused before any call or dialog is made of it, or
        // anything is done in one. An ACK is never answered.
        if (pl_strcmp(&msg->met, "ACK") && sip_treply(nullptr, core->stack, msg, 400, "Bad Request") != 0)
            sip_reply(core->stack, msg, 400, "Bad Request");
        return true;
    }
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
    // Audio may flow from the 200 on; the call is connected once the caller
    // acknowledges it, and over when it never does.
    call->answered = true;
    startMedia(call);
    if (ownAckTimeout(core))
        tmr_start(&call->ackTimer, uint64_t(core->config.ackTimeoutMs), onAckTimeout, call);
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

void closeStack(void* arg) {
    auto* core = static_cast<Core*>(arg);
    if (core->stackClosing)
        return;
    core->stackClosing = true;
    tmr_cancel(&core->quitTimer);
    sip_close(core->stack, false);
    tmr_start(&core->quitTimer, kQuitGraceMs, stopLoop, core);
}

void quit(Core* core) {
    core->quitting = true;
    if (core->call) {
        destroyCall(core->call);
        core->call = nullptr;
    }
    stopRegistration(core);
    if (!core->unregistering) {
        closeStack(core);
        return;
    }
    // A registrar that never answers holds the line up no longer than this.
    tmr_start(&core->quitTimer, kSignOffLimitMs, closeStack, core);
}

void onCommand(int id, void* data, void* arg) {
    auto* core = static_cast<Core*>(arg);
    std::unique_ptr<CallCommand> command(static_cast<CallCommand*>(data));
    // Nothing more is done on a line that is letting go: no new
    // registration in particular.
    if (core->quitting)
        return;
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
    case CmdRegister:
        renewRegistration(core, command->credentials);
        break;
    case CmdQuit:
        quit(core);
        break;
    default:
        break;
    }
}

void onSipExit(void* /*arg*/) {
    re_cancel();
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
    // The request listener first: it refuses malformed INVITEs before the
    // sessions see them.
    err = sip_listen(&core->lsnr, core->stack, true, onRequest, core);
    if (!err)
        err = sipsess_listen(&core->sock, core->stack, 32, onIncoming, core);
    if (err) {
        qWarning("SIP line: cannot take calls: %s", strerror(err));
        return LineResult::InitFailed;
    }

    startRegistration(core);
    return LineResult::Success;
}

void teardown(Core* core) {
    if (core->call) {
        destroyCall(core->call);
        core->call = nullptr;
    }
    tmr_cancel(&core->quitTimer);
    dropRegistration(core);
    // Sessions libre still keeps after we let go of them (an answer waiting
    // up to 64*T1 for its ACK) hold the stack and its socket: end them now.
    sipsess_close_all(core->sock);
    // Before the socket it sits on goes with the stack.
    core->arrivals = static_cast<udp_helper*>(mem_deref(core->arrivals));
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

SipAgent::SipAgent(const SipConfig& config, std::shared_ptr<PlaybackQueue> playback, Sink sink,
                   std::shared_ptr<RegistrarMinimum> minimum)
    : config_(config), playback_(std::move(playback)), sink_(std::move(sink)),
      minimum_(minimum ? std::move(minimum) : std::make_shared<RegistrarMinimum>()) {}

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
    core->minimum = minimum_;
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
    push(CmdAnswer, new CallCommand{call, {}, {}});
}

void SipAgent::hangup(quint32 call) {
    push(CmdHangup, new CallCommand{call, {}, {}});
}

void SipAgent::dial(quint32 call, const QString& uri) {
    push(CmdDial, new CallCommand{call, uri.toStdString(), {}});
}

void SipAgent::renewRegistration(const SipCredentials& credentials) {
    push(CmdRegister, new CallCommand{0, {}, credentials});
}

} // namespace zolt::telephony::sip
