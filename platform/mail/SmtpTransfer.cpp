#include "platform/mail/SmtpTransfer.h"

#include <curl/curl.h>

#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zolt::mail {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long QUIT's answer is waited for once the server has the mail.
constexpr milliseconds kQuitWait{2000};

// Where the dialog stands: what the server is expected to answer next.
enum class Step { Greeting, Command, MailFrom, Recipient, DataStart, DataBlock, DataEnd, Closing };

struct Transfer {
    QIODevice* data = nullptr;
    qint64 size = 0;
    qint64 offset = 0;
    const TransferProgress* progress = nullptr;
    const std::atomic_bool* cancel = nullptr;
    const std::function<void()>* accepted = nullptr;
    milliseconds connectTimeout{0};
    ReplyLimits limits;
    milliseconds stopWait{0};
    qint64 lastSent = -1;
    // When cancel was first seen.
    std::optional<Clock::time_point> cancelledAt;

    Step step = Step::Greeting;
    Clock::time_point since = Clock::now();
    bool taken = false;
    QString connectError;
    QString overdue;
    // Why the message could not be read; set, the transfer ends.
    QString readError;
    // The server answered while the message was going out.
    bool outOfTurn = false;
    // The connection, and what crossed it: the bytes of the server's lines
    // libcurl has handed us, and whether TLS wraps them.
    int fd = -1;
    qint64 heardBytes = 0;
    bool tls = false;
    // The reply being read (its lines' texts, joined), and whether its last
    // line has come.
    QByteArray reply;
    bool replyEnded = true;
    // The last failing reply: its code, its words and the step it answered.
    int failedCode = 0;
    QByteArray failedReply;
    Step failedStep = Step::Greeting;
    // AUTH was sent, and the server said the login is good ("235").
    bool loginSent = false;
    bool loggedIn = false;
    // The failing reply answered the login.
    bool failedLogin = false;

    void heard() { since = Clock::now(); }
};

QString duration(milliseconds time) {
    const auto ms = time.count();
    if (ms >= 60000 && ms % 60000 == 0)
        return ms == 60000 ? QStringLiteral("a minute") : QStringLiteral("%1 minutes").arg(ms / 60000);
    if (ms % 1000 == 0)
        return QStringLiteral("%1 s").arg(ms / 1000);
    return QStringLiteral("%1 ms").arg(ms);
}

// The limit of the step and what the server failed to do in it.
std::pair<milliseconds, QString> stepLimit(const Transfer& t) {
    const ReplyLimits& l = t.limits;
    switch (t.step) {
    case Step::Greeting:
        return {l.greeting, QStringLiteral("greet")};
    case Step::Command:
        return {l.command, QStringLiteral("answer EHLO, STARTTLS or AUTH")};
    case Step::MailFrom:
        return {l.mailFrom, QStringLiteral("answer MAIL FROM")};
    case Step::Recipient:
        return {l.recipient, QStringLiteral("answer RCPT TO")};
    case Step::DataStart:
        return {l.dataStart, QStringLiteral("answer DATA")};
    case Step::DataBlock:
        return {l.dataBlock, QStringLiteral("take the next part of the message")};
    case Step::DataEnd:
        return {l.dataEnd, QStringLiteral("confirm the whole message")};
    case Step::Closing:
        break;
    }
    return {l.command, QString()};
}

// Whether a cancel ends the transfer now. A message handed over whole may
// be the server's already: its reply is waited for a while, since a mail
// left kept then would go again.
bool cancelled(Transfer& t) {
    if (!t.cancel->load())
        return false;
    const Clock::time_point now = Clock::now();
    if (!t.cancelledAt)
        t.cancelledAt = now;
    return t.step != Step::DataEnd || now - *t.cancelledAt >= t.stopWait;
}

// True, with overdue set, once the server has kept the step waiting too long.
bool isOverdue(Transfer& t) {
    if (!t.overdue.isEmpty())
        return true;
    if (t.taken)
        return false;
    const auto [limit, what] = stepLimit(t);
    if (Clock::now() - t.since < limit)
        return false;
    t.overdue = QStringLiteral("the server did not %1 within %2").arg(what, duration(limit));
    return true;
}

// Whether the server has said more than the lines handed to us so far: in
// the socket still, or read by libcurl and kept for later. After its "354"
// a server says nothing until it has the message, so anything more is a
// reply out of turn, which libcurl would take for the reply to the data.
// Counted on plain connections only: TLS adds bytes of its own.
bool saidMore(const Transfer& t) {
    if (t.tls || t.fd < 0)
        return false;
    int unread = 0;
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::ioctl(t.fd, SIOCINQ, &unread) != 0 ||
        ::getsockopt(t.fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return false;
    return unread > 0 || qint64(info.tcpi_bytes_received) - unread > t.heardBytes;
}

size_t readChunk(char* buffer, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    if (cancelled(*t)) {
        return CURL_READFUNC_ABORT;
    }
    // Checked before every part, the last too: what the server said before
    // it could have the end of the message answers nothing of it.
    if (t->step == Step::DataBlock && saidMore(*t))
        t->outOfTurn = true;
    if (t->outOfTurn)
        return CURL_READFUNC_ABORT;
    const qint64 wanted = std::min<qint64>(t->size - t->offset, qint64(size * count));
    const qint64 n = wanted > 0 ? t->data->read(buffer, wanted) : 0;
    if (n != wanted) {
        // A message shorter than it was, or a file that fails: it must not
        // go out cut short.
        t->readError = n < 0 ? t->data->errorString() : QStringLiteral("the kept message ended early");
        return CURL_READFUNC_ABORT;
    }
    t->offset += n;
    // libcurl stops asking once it has the size it was told, so the last
    // byte handed over, not an empty read, ends the message: what is left
    // is the server's answer to it.
    if (t->offset == t->size && t->step == Step::DataBlock) {
        t->step = Step::DataEnd;
        t->heard();
    }
    return size_t(n);
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
    auto* t = static_cast<Transfer*>(user);
    // Once the server has the mail, QUIT's answer is waited for briefly
    // only: a server slow to close must not hold the next mail.
    if (t->taken)
        return Clock::now() - t->since >= kQuitWait ? 1 : 0;
    if (cancelled(*t) || t->outOfTurn || isOverdue(*t)) {
        return 1;
    }
    const qint64 total = t->size;
    const qint64 sent = std::min<qint64>(qint64(ulnow), total);
    if (ultotal > 0 && sent != t->lastSent && *t->progress) {
        t->lastSent = sent;
        (*t->progress)(total, sent);
    }
    return 0;
}

QByteArray verbOf(const char* data, size_t size) {
    QByteArray verb;
    for (size_t i = 0; i < size && data[i] != ' ' && data[i] != '\r' && data[i] != '\n'; ++i)
        verb += char(std::toupper(static_cast<unsigned char>(data[i])));
    return verb;
}

// Follows the dialog: the commands we send and the lines the server answers.
// Only the first word of a command is looked at: AUTH carries the login.
int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* t = static_cast<Transfer*>(user);
    switch (type) {
    case CURLINFO_HEADER_OUT: {
        const QByteArray verb = verbOf(data, size);
        if (verb == "STARTTLS")
            t->tls = true;
        if (verb == "AUTH")
            t->loginSent = true;
        t->step = verb == "MAIL"   ? Step::MailFrom
                  : verb == "RCPT" ? Step::Recipient
                  : verb == "DATA" ? Step::DataStart
                  : verb == "QUIT" ? Step::Closing
                                   : Step::Command;
        t->heard();
        break;
    }
    case CURLINFO_HEADER_IN: {
        t->heard();
        t->heardBytes += qint64(size);
        // The last line of a reply: "250 OK" (a line "250-..." has more after it).
        const bool last = size >= 4 && data[3] == ' ';
        if (t->replyEnded)
            t->reply.clear();
        t->replyEnded = last;
        const QByteArray line = QByteArray(data, qsizetype(size)).trimmed();
        t->reply += t->reply.isEmpty() ? line : ' ' + line.mid(4);
        if (t->step == Step::DataBlock) {
            // Nothing the server says before it has the whole message
            // answers it: a 2xx here would count a mail never sent.
            t->outOfTurn = true;
        } else if (t->step == Step::DataStart && size >= 3 && std::memcmp(data, "354", 3) == 0) {
            t->step = Step::DataBlock;
            t->outOfTurn = saidMore(*t);
        } else if (t->step == Step::DataEnd && last && !t->taken && data[0] == '2') {
            // The server's reply to the end of the data: the only word on
            // whether it took the mail (any 2xx). Seen here, before libcurl
            // goes on to QUIT, whose answer says nothing about the mail.
            // The server has the mail: from here on it must not go again.
            t->taken = true;
            t->step = Step::Closing;
            if (*t->accepted)
                (*t->accepted)();
        } else if (last && (data[0] == '4' || data[0] == '5')) {
            t->failedCode = std::atoi(QByteArray(data, 3).constData());
            t->failedReply = t->reply;
            t->failedStep = t->step;
            t->failedLogin = t->loginSent && !t->loggedIn && t->step == Step::Command;
        } else if (last && t->loginSent && size >= 3 && std::memcmp(data, "235", 3) == 0) {
            t->loggedIn = true;
        }
        break;
    }
    case CURLINFO_DATA_OUT:
        t->heard();
        break;
    default:
        break;
    }
    return 0;
}

// Makes the connection itself, so that its limit covers the connection
// only; the server's greeting and answers have their own.
curl_socket_t openSocket(void* user, curlsocktype, curl_sockaddr* address) {
    auto* t = static_cast<Transfer*>(user);
    const int fd =
        ::socket(address->family, address->socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address->protocol);
    if (fd < 0) {
        t->connectError = QString::fromLocal8Bit(std::strerror(errno));
        return CURL_SOCKET_BAD;
    }
    const auto fail = [&](int code) {
        t->connectError = QString::fromLocal8Bit(std::strerror(code));
        ::close(fd);
        return CURL_SOCKET_BAD;
    };
    if (::connect(fd, &address->addr, address->addrlen) != 0) {
        if (errno != EINPROGRESS)
            return fail(errno);
        const auto deadline = Clock::now() + t->connectTimeout;
        for (;;) {
            if (t->cancel->load())
                return fail(ECANCELED);
            const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                ::close(fd);
                t->connectError = QStringLiteral("no connection within ") + duration(t->connectTimeout);
                return CURL_SOCKET_BAD;
            }
            pollfd p{fd, POLLOUT, 0};
            const int n = ::poll(&p, 1, int(std::min<long long>(left, 200)));
            if (n < 0 && errno != EINTR)
                return fail(errno);
            if (n > 0)
                break;
        }
        int code = 0;
        socklen_t length = sizeof code;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &length) != 0)
            return fail(errno);
        if (code != 0)
            return fail(code);
    }
    t->step = Step::Greeting;
    t->fd = fd;
    t->heard();
    return fd;
}

int socketOptions(void*, curl_socket_t, curlsocktype) {
    return CURL_SOCKOPT_ALREADY_CONNECTED;
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

long seconds(milliseconds time) {
    return std::max<long>(1, long((time.count() + 999) / 1000));
}

// Error texts may quote what the server said; a hostile or careless server
// must not get the password into our journals through them.
QString withoutSecret(QString text, const QString& secret) {
    if (!secret.isEmpty()) {
        text.replace(secret, QStringLiteral("****"));
    }
    return text;
}

// The first envelope address that is no plain address, or a null string.
// The addresses go into MAIL FROM and RCPT TO as they stand: a line break
// in one would send a command of its own.
QString unsafeAddress(const QString& from, const QStringList& recipients) {
    if (!from.isEmpty() && !isPlainAddress(from))
        return from;
    for (const QString& to : recipients) {
        if (!isPlainAddress(to))
            return to;
    }
    return QString();
}

} // namespace

ReplyLimits ReplyLimits::all(milliseconds limit) {
    return {limit, limit, limit, limit, limit, limit, limit};
}

milliseconds ReplyLimits::longest() const {
    return std::max({greeting, command, mailFrom, recipient, dataStart, dataBlock, dataEnd});
}

void initTransferLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

TransferResult sendMessage(const TransferSettings& settings, const QString& envelopeFrom,
                           const QStringList& recipients, QIODevice& message, qint64 size,
                           const TransferProgress& progress, const std::atomic_bool& cancel,
                           const std::function<void()>& accepted) {
    if (const QString bad = unsafeAddress(envelopeFrom, recipients); !bad.isNull()) {
        const QString shown = cleanHeaderText(bad);
        return {false, true, true,
                QStringLiteral("The mail was not sent: the address \"%1\" is not a plain mail address.")
                    .arg(shown),
                QStringLiteral("the address \"%1\" is not a plain mail address").arg(shown)};
    }
    initTransferLibrary();
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl || !multi) {
        return {false, false, false, QStringLiteral("The mail library could not be started."),
                QStringLiteral("the mail could not be prepared")};
    }
    CURL* c = curl.get();

    std::unique_ptr<curl_slist, ListDeleter> rcpt;
    for (const QString& to : recipients) {
        curl_slist* next = curl_slist_append(rcpt.get(), ('<' + to.toLatin1() + '>').constData());
        if (!next) {
            return {false, false, false, QStringLiteral("Out of memory while preparing the mail."),
                    QStringLiteral("the mail could not be prepared")};
        }
        rcpt.release();
        rcpt.reset(next);
    }

    const QByteArray url = settings.server.url(greetingName()).toLatin1();
    const QByteArray from = '<' + envelopeFrom.toLatin1() + '>';
    const QByteArray user = settings.userName.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    const QByteArray caFile = QFile::encodeName(settings.caFile);
    char errorBuffer[CURL_ERROR_SIZE] = {};

    Transfer t;
    t.data = &message;
    t.size = size;
    t.progress = &progress;
    t.cancel = &cancel;
    t.accepted = &accepted;
    t.connectTimeout = settings.connectTimeout;
    t.tls = settings.server.implicitTls;
    t.limits = settings.replies;
    t.stopWait = settings.stopWait;

    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
    // A password never crosses the network in the clear: a login at a server
    // on another machine needs STARTTLS (or TLS from the start).
    const bool loginNeedsTls = !settings.userName.isEmpty() && !settings.server.isThisMachine();
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(loginNeedsTls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    if (!settings.userName.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    if (!settings.caFile.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    }
    // The connection is made by openSocket under its own limit; libcurl's
    // limits only back up the step limits kept here, which it cannot tell apart.
    curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, openSocket);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &t);
    curl_easy_setopt(c, CURLOPT_SOCKOPTFUNCTION, socketOptions);
    const milliseconds longest = settings.replies.longest();
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long((settings.connectTimeout + 8 * longest).count()));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds(longest) + 1);
    // Closed when the mail is done, under the step limits, rather than
    // later with nobody watching the time.
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, onDebug);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &t);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readChunk);
    curl_easy_setopt(c, CURLOPT_READDATA, &t);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);

    curl_multi_add_handle(multi.get(), c);
    CURLcode code = CURLE_OK;
    bool finished = false;
    while (!finished) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(multi.get(), &left)) {
            if (m->msg == CURLMSG_DONE) {
                code = m->data.result;
                finished = true;
            }
        }
        if (finished || running == 0 || t.taken)
            break;
        if (cancelled(t) || t.outOfTurn || isOverdue(t)) {
            code = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        curl_multi_poll(multi.get(), nullptr, 0, 200, nullptr);
    }
    if (finished && code == CURLE_OK && !t.taken && !t.outOfTurn && t.offset == size) {
        t.taken = true;
        if (accepted)
            accepted();
    }
    long response = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response);
    // A connection still open goes without QUIT: the server has the mail or
    // is not to have it.
    curl_multi_remove_handle(multi.get(), c);

    if (t.taken) {
        if (progress && t.lastSent != size) {
            progress(size, size);
        }
        return {true, false, false, QString(), QString()};
    }
    if (cancel.load()) {
        return {false, false, false, QStringLiteral("The mail was cancelled."),
                QStringLiteral("it was cancelled")};
    }
    QString detail = QString::fromUtf8(errorBuffer).trimmed();
    const QString summary = QString::fromUtf8(curl_easy_strerror(code));
    if (!t.readError.isEmpty()) {
        detail = QStringLiteral("the message cannot be read (") + t.readError + QLatin1Char(')');
    } else if (t.outOfTurn) {
        detail = QStringLiteral("the server answered before it had the whole message");
    } else if (!t.overdue.isEmpty()) {
        detail = t.overdue;
    } else if (code == CURLE_COULDNT_CONNECT && !t.connectError.isEmpty()) {
        detail = summary + QStringLiteral(" (") + t.connectError + QLatin1Char(')');
    } else if (code == CURLE_USE_SSL_FAILED) {
        detail = QStringLiteral("the server offers no encrypted connection (STARTTLS), and the password is "
                                "not sent to it unencrypted");
    } else if (detail.isEmpty() || detail == summary) {
        detail = summary;
    } else {
        detail = summary + QStringLiteral(" (") + detail + QLatin1Char(')');
    }
    // The server's own words say why (an unknown recipient, a mailbox
    // full); cleaned, as a hostile server may say anything.
    const QString said = t.failedCode == response && response >= 400
                             ? cleanHeaderText(QString::fromUtf8(t.failedReply.left(300)))
                             : QString();
    const QString answer = said.isEmpty() ? QString::number(response) : QStringLiteral("\"%1\"").arg(said);
    if (response >= 400)
        detail += QStringLiteral(", the server answered ") + answer;
    const QString server = settings.server.display();
    const QString error = QStringLiteral("Sending the mail through %1 failed: %2.").arg(server, detail);
    // The account's fault: the server refused the login, or wants one.
    const bool login = t.readError.isEmpty() && !t.outOfTurn && t.overdue.isEmpty() &&
                       (code == CURLE_LOGIN_DENIED || response == 530 ||
                        (t.failedLogin && t.failedCode == response && response >= 500));
    QString reason;
    if (!t.readError.isEmpty())
        reason = QStringLiteral("the kept mail cannot be read (%1)").arg(t.readError);
    else if (t.outOfTurn)
        reason = QStringLiteral("the mail server %1 answered before it had the whole message").arg(server);
    else if (!t.overdue.isEmpty() || code == CURLE_OPERATION_TIMEDOUT)
        reason = QStringLiteral("the mail server %1 did not answer in time").arg(server);
    else if (login && settings.userName.isEmpty())
        reason = QStringLiteral("the mail server %1 asks for a user name and password, and none is set")
                     .arg(server);
    else if (login)
        reason = QStringLiteral("the mail server %1 did not accept the user name or password").arg(server);
    else if (response >= 500 && response < 600)
        reason = QStringLiteral("the mail server %1 refused the mail (it answered %2)").arg(server, answer);
    else if (response >= 400)
        reason = QStringLiteral("the mail server %1 asked to try again later (it answered %2)")
                     .arg(server, answer);
    else if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST)
        reason = QStringLiteral("the mail server %1 cannot be reached").arg(server);
    else if (code == CURLE_USE_SSL_FAILED || code == CURLE_PEER_FAILED_VERIFICATION ||
             code == CURLE_SSL_CONNECT_ERROR)
        reason = QStringLiteral("no safe connection to the mail server %1 can be made").arg(server);
    else
        reason = QStringLiteral("the connection to the mail server %1 failed").arg(server);
    const bool answered = t.failedCode == response && t.failedCode != 421;
    const bool named = answered && t.failedStep == Step::DataEnd;
    const bool envelope = answered && response < 500 &&
                          (t.failedStep == Step::MailFrom || t.failedStep == Step::Recipient ||
                           t.failedStep == Step::DataStart);
    return {false,
            response >= 500 && response < 600 && t.readError.isEmpty() && !login,
            named,
            withoutSecret(error, settings.password),
            withoutSecret(reason, settings.password),
            login,
            envelope};
}

} // namespace zolt::mail
