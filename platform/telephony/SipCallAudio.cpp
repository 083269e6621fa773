// The call audio of the SIP line: RTP both ways, paced by this side's clock,
// and the session descriptions that say where it goes.

#include "platform/telephony/LineAudio.h"
#include "platform/telephony/SipCall.h"
#include "platform/telephony/SipLineAudio.h"

#include <rem_g711.h>

#include <array>

#include <netinet/in.h>

namespace zolt::telephony::sip {

namespace {

constexpr int kFrameMs = 20;
constexpr int kFrameSamples = kLineFrameSamples;
// A sender that fell further behind than this starts afresh instead of
// sending a burst.
constexpr uint64_t kMaxCatchUpFrames = 10;
constexpr int kPcmu = 0;
constexpr int kPcma = 8;
constexpr int kLocalTelevPt = 101;
// At most a quarter of a second per packet; anything longer is not audio a
// telephone sends.
constexpr size_t kMaxPacketSamples = 2000;
// Ports of the call audio; rtp_listen picks a free pair at random.
constexpr uint16_t kRtpPortMin = 16384;
constexpr uint16_t kRtpPortMax = 32767;

qint16 decodeSample(uint8_t byte, bool alaw) {
    return alaw ? g711_alaw2pcm(byte) : g711_ulaw2pcm(byte);
}

uint8_t encodeSample(qint16 sample, bool alaw) {
    // The encoders negate negative samples; -32768 has no positive twin.
    const qint16 s = sample == -32768 ? qint16(-32767) : sample;
    return alaw ? g711_pcm2alaw(s) : g711_pcm2ulaw(s);
}

// --- towards the far end ------------------------------------------------------

void sendFrame(Call* call) {
    qint16 frame[kFrameSamples];
    quint64 generation = 0;
    const bool drained = call->core->playback->take(frame, kFrameSamples, &generation);
    // A far end that holds the call gets nothing; the stream's time runs on.
    mbuf* mb = call->held ? nullptr : mbuf_alloc(RTP_HEADER_SIZE + kFrameSamples);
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

// --- from the far end -----------------------------------------------------------

// Hands on the far end's audio that is due by now, a frame at a time.
void playOut(Call* call) {
    const QVector<qint16> due = call->jitter.take(tmr_jiffies());
    for (qsizetype at = 0; at + kFrameSamples <= due.size(); at += kFrameSamples) {
        AgentEvent e;
        e.kind = AgentEvent::Kind::Audio;
        e.call = call->id;
        e.samples = due.mid(at, kFrameSamples);
        if (call->inband)
            call->inband->feed(e.samples.constData(), kFrameSamples);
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
    playOut(call);
    tmr_start(&call->pacer, kFrameMs / 2, pace, call);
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

// Audio is taken only from the far end. The address and port its description
// names own the call's audio from their first packet on, for good. Until
// then another port of that host, or of the host its requests come from (a
// far end behind a NAT sends from there), holds it from its first packet.
bool fromFarEnd(Call* call, const sa* src) {
    if (!src)
        return false;
    const bool named = sa_cmp(src, &call->raddr, SA_ALL);
    if (call->sourceKnown && sa_cmp(src, &call->source, SA_ALL))
        return true;
    if (!named && (call->sourceNamed || call->sourceKnown ||
                   (!sa_cmp(src, &call->raddr, SA_ADDR) && !sa_cmp(src, &call->peer, SA_ADDR))))
        return false;
    // A new source's stream starts afresh: nothing the old one left is played.
    if (call->sourceKnown)
        call->jitter.restart();
    call->source = *src;
    call->sourceKnown = true;
    call->sourceNamed = named;
    return true;
}

void onRtp(const sa* src, const rtp_header* hdr, mbuf* mb, void* arg) {
    auto* call = static_cast<Call*>(arg);
    if (!call->media || !hdr || !mb || !fromFarEnd(call, src))
        return;
    // Only the far end's own packets show it is still there.
    call->lastRtpMs = tmr_jiffies();
    if (int(hdr->pt) == call->televPt || (call->televPt >= 0 && hdr->pt == kLocalTelevPt)) {
        receiveEvent(call, mb);
        return;
    }
    if (hdr->pt != kPcmu && hdr->pt != kPcma)
        return;
    const bool alaw = hdr->pt == kPcma;
    const size_t n = std::min(mbuf_get_left(mb), kMaxPacketSamples);
    const uint8_t* in = mbuf_buf(mb);
    std::array<qint16, kMaxPacketSamples> samples;
    for (size_t i = 0; i < n; ++i)
        samples[i] = decodeSample(in[i], alaw);
    call->jitter.put(hdr->seq, hdr->ts, samples.data(), int(n), call->lastRtpMs);
}

// --- descriptions ---------------------------------------------------------------

// A format's encoding: its rtpmap's, or for the static G.711 types, which
// need no rtpmap line, the one their number stands for. A dynamic type
// without an rtpmap has none.
const char* formatName(const sdp_format* fmt) {
    if (fmt->name)
        return fmt->name;
    if (fmt->pt == kPcmu)
        return "PCMU";
    if (fmt->pt == kPcma)
        return "PCMA";
    return nullptr;
}

// After the far end's description was read: the codec to send, whether
// telephone events were agreed, where the audio goes.
Description chooseFormats(Call* call) {
    sdp_media* m = call->sdpMedia;
    if (sdp_media_rport(m) == 0)
        return Description::Unusable;
    // No address at all is no call; 0.0.0.0 is a call on hold.
    const sa* raddr = sdp_media_raddr(m);
    if (!raddr || (sa_af(raddr) != AF_INET && sa_af(raddr) != AF_INET6))
        return Description::Unusable;
    const sdp_format* chosen = nullptr;
    const char* chosenName = nullptr;
    for (le* e = list_head(sdp_media_format_lst(m, false)); e; e = e->next) {
        const auto* fmt = static_cast<const sdp_format*>(e->data);
        const char* name = fmt ? formatName(fmt) : nullptr;
        if (!fmt || !fmt->sup || !name)
            continue;
        if (!str_casecmp(name, "PCMU") || !str_casecmp(name, "PCMA")) {
            chosen = fmt;
            chosenName = name;
            break;
        }
    }
    if (!chosen || chosen->pt < 0 || chosen->pt > 127)
        return Description::Unusable;
    call->sendPt = chosen->pt;
    call->alaw = !str_casecmp(chosenName, "PCMA");
    const sdp_format* events = sdp_media_rformat(m, "telephone-event");
    call->televPt = events && events->pt >= 0 && events->pt <= 127 ? events->pt : -1;
    if (call->televPt < 0 && !call->inband) {
        call->inband = std::make_unique<InbandDigits>([call](char key) { postKey(call, key); });
    }
    // 0.0.0.0: the far end holds the call, the old way.
    return sa_isset(raddr, SA_ALL) ? Description::Usable : Description::Held;
}

} // namespace

void postKey(Call* call, char key) {
    AgentEvent e;
    e.kind = AgentEvent::Kind::Digit;
    e.call = call->id;
    e.digit = QString(QLatin1Char(key));
    call->core->post(std::move(e));
}

void stopMedia(Call* call) {
    call->media = false;
    tmr_cancel(&call->pacer);
    tmr_cancel(&call->watchdog);
    call->rtp = static_cast<struct rtp_sock*>(mem_deref(call->rtp));
}

void startMedia(Call* call) {
    call->media = true;
    call->startMs = tmr_jiffies();
    call->lastRtpMs = call->startMs;
    call->framesSent = 0;
    call->marker = true;
    tmr_start(&call->pacer, 0, pace, call);
    tmr_start(&call->watchdog, 1000, watchdog, call);
}

int createMedia(Call* call) {
    SipAgent::Core* core = call->core;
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

Description decodeDescription(Call* call, const sip_msg* msg, bool offer) {
    if (!msg || !msg->mb || !msg_ctype_cmp(&msg->ctyp, "application", "sdp") || mbuf_get_left(msg->mb) == 0)
        return Description::Unusable;
    const size_t pos = msg->mb->pos;
    const int err = sdp_decode(call->sdp, msg->mb, offer);
    msg->mb->pos = pos;
    if (err)
        return Description::Unusable;
    const Description d = chooseFormats(call);
    if (d == Description::Unusable)
        return d;
    // Audio goes where the description says, from now on; a far end that
    // moved has a new source. One that holds keeps its old one.
    call->held = d == Description::Held;
    const sa* raddr = sdp_media_raddr(call->sdpMedia);
    if (!call->held && !sa_cmp(raddr, &call->raddr, SA_ALL)) {
        call->raddr = *raddr;
        call->sourceKnown = false;
        call->sourceNamed = false;
    }
    return d;
}

} // namespace zolt::telephony::sip
