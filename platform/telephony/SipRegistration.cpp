// The SIP line's registration with its provider: kept up, told when its
// standing changes, and never hammered when the registrar refuses it.

#include "platform/telephony/SipCall.h"

#include <algorithm>

namespace zolt::telephony::sip {

namespace {

using Core = SipAgent::Core;

constexpr uint32_t kRegisterExpires = 3600;

// The standing with the registrar; a report goes out when it changes.
enum Standing { Unknown, Registered, Refused, Unreachable, RegistrarError };

// Each refusal in a row doubles the wait, from the configured one up to the
// bound.
uint64_t retryWaitMs(const Core* core) {
    const int doublings = std::clamp(core->refusals - 1, 0, 16);
    return std::min<uint64_t>(uint64_t(core->config.registerRetryMs) << doublings, kMaxRegisterRetryMs);
}

QString waitText(uint64_t ms) {
    if (ms >= 60000)
        return QStringLiteral("%1 min").arg(ms / 60000.0, 0, 'g', 3);
    return QStringLiteral("%1 s").arg(ms / 1000.0, 0, 'g', 3);
}

// standing and its detail (a status code, an error) decide whether this is
// news; text says it for the journal and the owner.
void report(Core* core, Standing standing, int detail, const QString& text) {
    const int key = standing * 1000 + detail;
    if (core->registration == key)
        return;
    core->registration = key;
    AgentEvent e;
    e.kind = AgentEvent::Kind::Registration;
    e.text = QStringLiteral("Registration at %1 as %2: ")
                 .arg(QString::fromStdString(core->registrarUri), QString::fromStdString(core->aor)) +
             text;
    e.trouble = standing != Registered;
    core->post(std::move(e));
}

// The credentials go out once per attempt: a registrar that challenges them
// again refused them (libre would otherwise answer every new challenge).
int authenticateOnce(char** username, char** password, const char* realm, void* arg) {
    auto* core = static_cast<Core*>(arg);
    if (core->credentialsGiven)
        return EAUTH;
    core->credentialsGiven = true;
    return authenticate(username, password, realm, arg);
}

void registerNow(void* arg);

void unreachable(Core* core, int err) {
    report(core, Unreachable, 0,
           QStringLiteral("the registrar cannot be reached (%1)").arg(QString::fromLocal8Bit(strerror(err))));
}

void onRegistered(int err, const sip_msg* msg, void* arg) {
    auto* core = static_cast<Core*>(arg);
    // The attempt is over; libre's next one (a refresh, a retry) may answer a challenge.
    core->credentialsGiven = false;
    if (err) {
        // libre tries again by itself, waiting longer each time.
        unreachable(core, err);
        return;
    }
    if (!msg || msg->scode < 200)
        return;
    // Status lines only: the password never leaves the digest.
    const QString status = QString::number(msg->scode) + QLatin1Char(' ') +
                           cleanCallerText(QString::fromUtf8(msg->reason.p, qsizetype(msg->reason.l)), 80);
    if (msg->scode < 300) {
        core->refusals = 0;
        report(core, Registered, 0, QStringLiteral("registered"));
        return;
    }
    if (msg->scode != 401 && msg->scode != 403 && msg->scode != 407) {
        report(core, RegistrarError, msg->scode, QStringLiteral("the registrar answered %1").arg(status));
        return;
    }
    // Refused: the same account and password would be refused again at
    // once, so the line waits, longer after each refusal.
    ++core->refusals;
    const uint64_t wait = retryWaitMs(core);
    report(core, Refused, 0,
           QStringLiteral("the registrar refused the account or its password (%1); tried again after %2, "
                          "waiting longer after each refusal")
               .arg(status, waitText(wait)));
    // The registration is done with; libre touches it no more after this call.
    core->reg = static_cast<sipreg*>(mem_deref(core->reg));
    tmr_start(&core->registerRetry, wait, registerNow, core);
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

void registerNow(void* arg) {
    auto* core = static_cast<Core*>(arg);
    core->credentialsGiven = false;
    const int err = sipreg_register(&core->reg, core->stack, core->registrarUri.c_str(), core->aor.c_str(),
                                    core->displayName.empty() ? nullptr : core->displayName.c_str(),
                                    core->aor.c_str(), kRegisterExpires, core->user.c_str(), nullptr, 0, 0,
                                    authenticateOnce, core, false, onRegistered, core, nullptr, "");
    if (err) {
        // Not even sent (no route, no name): tried again after the first wait.
        unreachable(core, err);
        tmr_start(&core->registerRetry, uint64_t(core->config.registerRetryMs), registerNow, core);
    }
}

} // namespace

void startRegistration(Core* core) {
    const SipConfig& c = core->config;
    if (!c.registers())
        return;
    std::string domain;
    if (!registrarParts(c.registrar, &core->registrarUri, &domain)) {
        qWarning("SIP line: \"%s\" is not a registrar", qPrintable(c.registrar));
        return;
    }
    core->aor = "sip:" + c.account.toStdString() + "@" + domain;
    registerNow(core);
}

void stopRegistration(Core* core) {
    tmr_cancel(&core->registerRetry);
    // Dropping a registration that holds unregisters it.
    core->reg = static_cast<sipreg*>(mem_deref(core->reg));
}

} // namespace zolt::telephony::sip
