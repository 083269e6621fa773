// The SIP line's registration with its provider: kept up, told when its
// standing changes, never hammered when the registrar refuses it or asks for
// time, and each try made with the credentials the settings hold by then.

#include "platform/telephony/SipCall.h"

#include <algorithm>
#include <optional>

namespace zolt::telephony::sip {

namespace {

using Core = SipAgent::Core;

constexpr uint32_t kRegisterExpires = 3600;
// A time in seconds beyond this is taken as this (about 136 years).
constexpr uint64_t kMaxSeconds = 0xffffffffu;

// Delta-seconds read whole, from digits only; a value beyond kMaxSeconds is
// kMaxSeconds. nullopt when the text is no such value ("abc", "-5", "").
std::optional<uint32_t> wholeSeconds(const pl& text) {
    if (!pl_isset(&text) || text.l == 0)
        return std::nullopt;
    uint64_t seconds = 0;
    for (size_t i = 0; i < text.l; ++i) {
        if (text.p[i] < '0' || text.p[i] > '9')
            return std::nullopt;
        seconds = std::min<uint64_t>(seconds * 10 + uint64_t(text.p[i] - '0'), kMaxSeconds);
    }
    return uint32_t(seconds);
}

// Each failed try in a row doubles the wait, from the configured one up to
// the bound.
uint64_t retryWaitMs(const Core* core) {
    const int doublings = std::clamp(core->failures - 1, 0, 16);
    return std::min<uint64_t>(uint64_t(core->config.registerRetryMs) << doublings, kMaxRegisterRetryMs);
}

QString waitText(uint64_t ms) {
    if (ms >= 60000)
        return QStringLiteral("%1 min").arg(double(ms) / 60000.0, 0, 'g', 3);
    return QStringLiteral("%1 s").arg(double(ms) / 1000.0, 0, 'g', 3);
}

// Tells the holder when the standing, or what is done about it, changed.
void report(Core* core, bool trouble, const QString& text) {
    const QString full =
        QStringLiteral("Registration at %1 as %2: ")
            .arg(QString::fromStdString(core->registrarUri), QString::fromStdString(core->aor)) +
        text;
    if (core->registration == full)
        return;
    core->registration = full;
    AgentEvent e;
    e.kind = AgentEvent::Kind::Registration;
    e.text = full;
    e.trouble = trouble;
    core->post(std::move(e));
}

// The credentials go out once per try: a registrar that challenges them
// again refused them.
int authenticateOnce(char** username, char** password, const char* realm, void* arg) {
    auto* core = static_cast<Core*>(arg);
    if (core->credentialsGiven)
        return EAUTH;
    core->credentialsGiven = true;
    return authenticate(username, password, realm, arg);
}

// The holder reads the settings and answers with renewRegistration.
void due(void* arg) {
    static_cast<Core*>(arg)->post(AgentEvent::Kind::RegistrationDue, 0);
}

int onSend(enum sip_transp tp, const sa* src, const sa* /*dst*/, mbuf* mb, void* arg) {
    auto* core = static_cast<Core*>(arg);
    // The registrar's answer names this binding by it.
    core->contact = *src;
    core->contactKnown = true;
    return mbuf_printf(mb, "Contact: <sip:%s@%J%s>;expires=%u\r\n", core->user.c_str(), src,
                       sip_transp_param(tp), core->regExpires);
}

void onResponse(int err, const sip_msg* msg, void* arg);

int send(Core* core) {
    return sip_drequestf(&core->regRequest, core->stack, true, "REGISTER", core->regDialog, 0, core->regAuth,
                         onSend, onResponse, core, "Content-Length: 0\r\n\r\n");
}

QString status(const sip_msg* msg) {
    // Status lines only: the password never leaves the digest.
    return QString::number(msg->scode) + QLatin1Char(' ') +
           cleanCallerText(QString::fromUtf8(msg->reason.p, qsizetype(msg->reason.l)), 80);
}

QString unreachable(int err) {
    return QStringLiteral("the registrar cannot be reached (%1)").arg(QString::fromLocal8Bit(strerror(err)));
}

// The wait an answer's Retry-After asks for, 0 without one: "120",
// "120 (maintenance)" and "120;duration=60" all ask for 120 s.
uint64_t retryAfterMs(const sip_msg* msg) {
    const sip_hdr* hdr = sip_msg_hdr(msg, SIP_HDR_RETRY_AFTER);
    if (!hdr)
        return 0;
    uint64_t seconds = 0;
    for (size_t i = 0; i < hdr->val.l && hdr->val.p[i] >= '0' && hdr->val.p[i] <= '9'; ++i)
        seconds = std::min<uint64_t>(seconds * 10 + uint64_t(hdr->val.p[i] - '0'), kMaxSeconds);
    return seconds * 1000;
}

// The try failed: the next one after the grown wait, or after what the
// registrar asked for when that is longer.
void failed(Core* core, const QString& why, uint64_t atLeastMs, const QString& more = QString()) {
    core->registered = false;
    ++core->failures;
    const uint64_t wait = std::max(retryWaitMs(core), atLeastMs);
    report(core, true, why + QStringLiteral("; tried again after ") + waitText(wait) + more);
    tmr_start(&core->registerTimer, wait, due, core);
}

// A new try: its own challenge, its own credentials.
void tryNow(Core* core) {
    tmr_cancel(&core->registerTimer);
    core->regRequest = static_cast<struct ::sip_request*>(mem_deref(core->regRequest));
    sip_auth_reset(core->regAuth);
    core->credentialsGiven = false;
    core->resent = false;
    core->unregistering = false;
    core->regExpires = std::max(kRegisterExpires, core->minimum->seconds(core->registrarUri));
    if (const int err = send(core))
        failed(core, unreachable(err), 0);
}

// Where the registrar saw the line's request come from, as its answer's Via
// says (received and rport): behind NAT it lists the line's binding there.
std::optional<sa> seenAt(const Core* core, const sip_msg* msg) {
    pl received{};
    if (!core->contactKnown || msg_param_decode(&msg->via.params, "received", &received) != 0)
        return std::nullopt;
    pl rport{};
    const bool portGiven = msg_param_decode(&msg->via.params, "rport", &rport) == 0 && pl_u32(&rport) > 0 &&
                           pl_u32(&rport) < 65536;
    sa seen{};
    if (sa_set(&seen, &received, portGiven ? uint16_t(pl_u32(&rport)) : sa_port(&core->contact)) != 0)
        return std::nullopt;
    return seen;
}

// Whether a Contact of the registrar's answer is the one this line sent: the
// same user at the same address and port, or where the registrar saw the
// line, over UDP; the scheme in any case (RFC 3261 19.1.4). Other devices of
// the account have bindings of their own.
bool isOurContact(const Core* core, const std::optional<sa>& seen, const sip_addr& contact) {
    const uri& u = contact.uri;
    if (!core->contactKnown || pl_strcasecmp(&u.scheme, "sip") || pl_strcmp(&u.user, core->user.c_str()))
        return false;
    sa at{};
    if (sa_set(&at, &u.host, u.port ? u.port : uint16_t(SIP_PORT)) != 0 ||
        !(sa_cmp(&at, &core->contact, SA_ALL) || (seen && sa_cmp(&at, &*seen, SA_ALL))))
        return false;
    pl transport{};
    return msg_param_decode(&u.params, "transport", &transport) != 0 || !pl_strcasecmp(&transport, "udp");
}

// How long the registrar keeps the line's binding: its answer for our
// Contact, listed by the address the line sent or the one the registrar saw;
// when none is recognisably ours (a registrar behind NAT that does not say
// where it saw the line), the shortest time the answer grants, a Contact's
// or its Expires: renewing early costs a request, renewing late loses calls.
// A Contact without a readable expires is kept for the Expires header's
// time. What was asked when the answer says nothing readable; nullopt when it
// grants no time at all (0 for our binding, or for every binding it lists).
std::optional<uint32_t> grantedSeconds(const Core* core, const sip_msg* msg) {
    struct Find {
        const Core* core = nullptr;
        std::optional<sa> seen;
        std::optional<uint32_t> header;
        std::optional<uint32_t> own;
        bool ownListed = false;
        std::optional<uint32_t> shortest; // of the times above 0
        bool zero = false;                // some binding is granted 0
        bool unknown = false;             // some binding's time is unreadable
    } find;
    find.core = core;
    find.seen = seenAt(core, msg);
    if (pl_isset(&msg->expires))
        find.header = wholeSeconds(msg->expires);
    sip_msg_hdr_apply(
        msg, true, SIP_HDR_CONTACT,
        [](const sip_hdr* hdr, const sip_msg*, void* arg) {
            auto* f = static_cast<Find*>(arg);
            sip_addr contact{};
            if (sip_addr_decode(&contact, &hdr->val) != 0)
                return false;
            pl expires{};
            std::optional<uint32_t> seconds;
            if (msg_param_decode(&contact.params, "expires", &expires) == 0)
                seconds = wholeSeconds(expires);
            if (!seconds)
                seconds = f->header;
            if (isOurContact(f->core, f->seen, contact)) {
                f->ownListed = true;
                f->own = seconds;
                return true;
            }
            if (!seconds)
                f->unknown = true;
            else if (*seconds == 0)
                f->zero = true;
            else
                f->shortest = std::min(*seconds, f->shortest.value_or(*seconds));
            return false;
        },
        &find);
    const uint32_t asked = core->regExpires;
    if (find.ownListed) {
        if (find.own == 0u)
            return std::nullopt;
        return std::min(find.own.value_or(asked), asked);
    }
    if (find.header == 0u)
        find.zero = true;
    else if (find.header)
        find.shortest = std::min(*find.header, find.shortest.value_or(*find.header));
    if (find.shortest)
        return std::min(*find.shortest, asked);
    if (find.zero && !find.unknown)
        return std::nullopt;
    return asked;
}

void unregistered(Core* core, int err, const sip_msg* msg) {
    // A challenge, whether the registrar calls the last nonce stale or just
    // asks anew (the nonce expired since the line registered), is answered
    // once with the credentials, as for any request; then the line has let go.
    if (!err && msg && (msg->scode == 401 || msg->scode == 407) && !core->resent) {
        core->resent = true;
        sip_auth_reset(core->regAuth);
        core->credentialsGiven = false;
        if (sip_auth_authenticate(core->regAuth, msg) == 0 && core->credentialsGiven && send(core) == 0)
            return;
    }
    core->unregistering = false;
    signedOff(core);
}

// When a binding granted for grantMs is renewed: at nine tenths of the
// grant, and at least the lead before it lapses.
uint64_t renewalDueMs(uint64_t grantMs) {
    const uint64_t beforeLapse = grantMs > uint64_t(kRenewLeadMs) ? grantMs - uint64_t(kRenewLeadMs) : 0;
    return std::min(grantMs / 10 * 9, beforeLapse);
}

// The shortest grant the line keeps: renewed in time, no sooner than the floor.
uint64_t shortestKeptMs(uint64_t floorMs) {
    return std::max(floorMs + uint64_t(kRenewLeadMs), (floorMs * 10 + 8) / 9);
}

// A 2xx: registered for the time granted, renewed before the binding lapses
// but never sooner than the floor. A grant too short for that is a trouble:
// calls cannot reach the line between the binding's lapse and the renewal,
// which then comes only after the longer wait, so the registrar is not
// flooded. Without a time granted, not registered at all.
void registeredFor(Core* core, const sip_msg* msg) {
    const std::optional<uint32_t> granted = grantedSeconds(core, msg);
    if (!granted) {
        failed(core,
               QStringLiteral("the registrar answered ") + status(msg) +
                   QStringLiteral(" but granted the line no time"),
               0);
        return;
    }
    // The registrar holds the binding for now: a close takes it back.
    core->registered = true;
    core->failures = 0;
    const uint64_t grantMs = uint64_t(*granted) * 1000;
    const uint64_t floorMs = uint64_t(std::max(core->config.renewFloorMs, 0));
    const uint64_t renewMs = renewalDueMs(grantMs);
    if (renewMs >= floorMs) {
        report(core, false, QStringLiteral("registered"));
        tmr_start(&core->registerTimer, renewMs, due, core);
        return;
    }
    const uint64_t waitMs =
        std::max<uint64_t>(uint64_t(std::max(core->config.shortGrantRenewMs, 0)), floorMs);
    report(core, true,
           QStringLiteral("the registrar granted the line %1 only, too short to keep (%2 at least), so calls "
                          "may not reach it; renewed every %3")
               .arg(waitText(grantMs), waitText(shortestKeptMs(floorMs)), waitText(waitMs)));
    tmr_start(&core->registerTimer, waitMs, due, core);
}

void onResponse(int err, const sip_msg* msg, void* arg) {
    auto* core = static_cast<Core*>(arg);
    if (!err && msg && msg->scode < 200)
        return;
    if (core->unregistering) {
        unregistered(core, err, msg);
        return;
    }
    if (err || !msg) {
        failed(core, unreachable(err ? err : EPROTO), 0);
        return;
    }
    if (msg->scode < 300) {
        registeredFor(core, msg);
        return;
    }
    const uint64_t retryAfter = retryAfterMs(msg);
    const bool challenge = msg->scode == 401 || msg->scode == 407;
    if (challenge && !retryAfter && !core->credentialsGiven) {
        if (sip_auth_authenticate(core->regAuth, msg) == 0 && core->credentialsGiven && send(core) == 0)
            return;
    }
    if (msg->scode == 423 && !retryAfter && !core->resent) {
        const sip_hdr* least = sip_msg_hdr(msg, SIP_HDR_MIN_EXPIRES);
        const uint32_t seconds = least ? wholeSeconds(least->val).value_or(0) : 0;
        if (seconds > core->regExpires) {
            core->resent = true;
            // Every later try with this registrar asks at least as much, after
            // a close too, sparing it a 423 each time.
            core->minimum->set(core->registrarUri, seconds);
            core->regExpires = seconds;
            if (send(core) == 0)
                return;
        }
    }
    if (challenge || msg->scode == 403) {
        // Refused: the same account and password would be refused again at
        // once, so the line waits, longer after each refusal.
        failed(core,
               QStringLiteral("the registrar refused the account or its password (") + status(msg) +
                   QLatin1Char(')'),
               retryAfter, QStringLiteral(", waiting longer after each refusal"));
        return;
    }
    failed(core, QStringLiteral("the registrar answered ") + status(msg), retryAfter);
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

} // namespace

void startRegistration(Core* core) {
    const SipConfig& c = core->config;
    std::string uri;
    std::string domain;
    if (!c.registers() || !registrarParts(c.registrar, &uri, &domain)) {
        if (c.registers())
            qWarning("SIP line: \"%s\" is not a registrar", qPrintable(c.registrar));
        stopRegistration(core);
        return;
    }
    const std::string aor = "sip:" + c.account.toStdString() + "@" + domain;
    if (core->regDialog && (uri != core->registrarUri || aor != core->aor))
        dropRegistration(core);
    // Another registrar has its own minimum, if any.
    core->minimum->keepOnlyFor(uri);
    core->registrarUri = uri;
    core->aor = aor;
    int err = 0;
    if (!core->regDialog)
        err = sip_dialog_alloc(&core->regDialog, uri.c_str(), aor.c_str(),
                               core->displayName.empty() ? nullptr : core->displayName.c_str(), aor.c_str(),
                               nullptr, 0);
    if (!err && !core->regAuth)
        err = sip_auth_alloc(&core->regAuth, authenticateOnce, core, false);
    if (err) {
        qWarning("SIP line: cannot register: %s", strerror(err));
        return;
    }
    tryNow(core);
}

void renewRegistration(Core* core, const SipCredentials& credentials) {
    SipConfig& c = core->config;
    // Another name shown in the From: a new dialog for the registration.
    if (c.displayName != credentials.displayName)
        dropRegistration(core);
    c.account = credentials.account;
    c.registrar = credentials.registrar;
    c.password = credentials.password;
    c.displayName = credentials.displayName;
    // Calls answer their challenges with the same.
    core->user = c.account.isEmpty() ? std::string("zolt") : c.account.toStdString();
    core->password = c.password.toStdString();
    core->displayName = c.displayName.toStdString();
    startRegistration(core);
}

void stopRegistration(Core* core) {
    tmr_cancel(&core->registerTimer);
    core->regRequest = static_cast<struct ::sip_request*>(mem_deref(core->regRequest));
    if (!core->registered || !core->regDialog)
        return;
    // The binding the registrar holds goes, with the credentials it took.
    core->registered = false;
    core->unregistering = true;
    core->resent = false;
    core->regExpires = 0;
    if (send(core) != 0)
        core->unregistering = false;
}

void dropRegistration(Core* core) {
    tmr_cancel(&core->registerTimer);
    core->regRequest = static_cast<struct ::sip_request*>(mem_deref(core->regRequest));
    core->regDialog = static_cast<sip_dialog*>(mem_deref(core->regDialog));
    core->regAuth = static_cast<sip_auth*>(mem_deref(core->regAuth));
    core->registered = false;
    core->unregistering = false;
    core->failures = 0;
}

} // namespace zolt::telephony::sip
