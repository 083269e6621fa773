/*
 * Runs the real service for web tests and talks to it over plain sockets. The WebService
 * constructor writes the web-access settings into a temporary installation before anything runs.
 * start() launches the process and polls until the port answers, the process ends or the web
 * journal reports it could not listen; the destructor stops it. The request helpers build request
 * text and hand it to sendRaw, which connects through connectFrom (an IPv4 loopback bind, or
 * rawConnect for the IPv6 test network), reads until close or timeout, and parses the bytes with
 * parseHttp. The call helpers put records and message files into a day folder of the installation.
 */
#include "tests/web/WebFixture.h"

#include "calldata/mdlCalls.h"
#include "common/AppFolder.h"
#include "common/FolderKeys.h"
#include "platform/settings/RegistryRoutines.h"
#include "tests/support/CallStoreCheck.h"
#include "tests/support/Ports.h"
#include "tests/support/Programs.h"
#include "web/DescriptorRoom.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zolt::test {

using namespace std::chrono_literals;

namespace {

const QString kWebKey = QStringLiteral("RemoteAccess\\TabInternetAccess");

// RegistryRoutines keeps a pointer to store, so each caller keeps store alive in the same scope.
// Callers set Subkey before they read or write.
RegistryRoutines openSettings(settings::SettingsStore& store, const TempInstall& home) {
    store.open(settingsDatabasePath(home.path()), initialSettingsPath(home.path()));
    RegistryRoutines reg(&store);
    reg.KeyRoot = kSettingsRoot;
    return reg;
}

// A 200 ms connect attempt; abort() drops the connection without sending anything.
bool portAnswers(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    const bool ok = socket.waitForConnected(200);
    socket.abort();
    return ok;
}

} // namespace

WebService::WebService(const WebSettings& settings, const QList<QPair<QByteArray, QByteArray>>& env)
    : settings_(settings), env_(env) {
    // Below the system's own range: a port of that range, free now, may be
    // taken by another test's client before the service binds it.
    port_ = settings.port != 0 ? settings.port : unusedPort();
    // The settings are written into the installation at construction, so the service reads them
    // when start() runs it.
    setSetting(kWebKey, QStringLiteral("chkAllowWWWRemoteAccess"), QStringLiteral("1"));
    setSetting(kWebKey, QStringLiteral("txtWWWPort"), QString::number(port_));
    setSetting(kWebKey, QStringLiteral("chkWWWProtect"), settings.protect);
    setSetting(kWebKey, QStringLiteral("txtWWWUserName"), settings.userName);
    setSetting(kWebKey, QStringLiteral("txtWWWPass"), settings.password);
}

WebService::~WebService() {
    stop();
}

bool WebService::start() {
    QProcessEnvironment env;
    // env holds only the pairs given here; a default QProcessEnvironment is empty.
    for (const auto& [name, value] : env_)
        env.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    QStringList launcher;
    // Soft and hard limits are set alike; openFiles 16000 gives "--nofile=16000:16000".
    if (settings_.openFiles > 0)
        launcher = {QStringLiteral("prlimit"), QStringLiteral("--nofile=%1:%1").arg(settings_.openFiles)};
    process_ = startService(home_.path(), env, launcher);
    if (process_->state() != QProcess::Running)
        return false;
    // Generously: a service starting on a machine busy with other tests may
    // take long. The service ending, or saying it could not take its port,
    // ends the wait at once (a test that gives the port may mean that).
    auto couldNotListen = [&] { return journal(QStringLiteral("_WWW.txt")).contains("Can't opening WWW"); };
    waitUntil(
        [&] {
            // Any of the three ends the wait: the process ended, the port answered, or the journal
            // holds the can't-listen line.
            if (process_->state() != QProcess::Running || portAnswers(port_) || couldNotListen())
                return true;
            QThread::msleep(20);
            return false;
        },
        90s);
    // When the test chose the port itself, the journal line is ignored and only a running,
    // answering process counts.
    return process_->state() == QProcess::Running && portAnswers(port_) &&
           (settings_.port != 0 || !couldNotListen());
}

void WebService::stop() {
    // Nothing to do when start() never ran or the process has already ended.
    if (!process_ || process_->state() == QProcess::NotRunning)
        return;
    process_->terminate();
    finishOrKill(*process_);
}

QString WebService::hostHeader() const {
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

// A fresh store on each call, so the value is what is on disk now, including changes made by the
// service.
QString WebService::setting(const QString& subkey, const QString& name) const {
    settings::SettingsStore store;
    RegistryRoutines reg = openSettings(store, home_);
    reg.Subkey = subkey;
    return reg.text(name);
}

void WebService::setSetting(const QString& subkey, const QString& name, const QString& value) const {
    settings::SettingsStore store;
    RegistryRoutines reg = openSettings(store, home_);
    reg.Subkey = subkey;
    reg.SetRegistryValue(name, value);
}

QByteArray WebService::journal(const QString& suffix) const {
    return home_.journal(suffix);
}

std::string WebService::state() const {
    QByteArray out = process_ && process_->state() == QProcess::Running
                         ? QByteArray("service running")
                         : "service ended, exit " + QByteArray::number(process_ ? process_->exitCode() : -1);
    out += "\n_Sys.txt:\n" + journal(QStringLiteral("_Sys.txt"));
    out += "\n_WWW.txt:\n" + journal(QStringLiteral("_WWW.txt"));
    return out.toStdString();
}

// Raw bytes without a blank line give status 0 and the whole text as body. Lines are split on
// '\n', and trimmed() drops the '\r'. "HTTP/1.1 200 OK" yields status 200 from its second word.
// Lines with no colon, or a colon first, are skipped, and for a repeated header name QMap keeps
// the last value.
HttpResult parseHttp(const QByteArray& raw) {
    HttpResult result;
    result.raw = raw;
    result.answered = !raw.isEmpty();
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0) {
        result.body = raw;
        return result;
    }
    const QList<QByteArray> lines = raw.left(end).split('\n');
    result.statusLine = lines.value(0).trimmed();
    const QList<QByteArray> parts = result.statusLine.split(' ');
    if (parts.size() >= 2 && parts[0].startsWith("HTTP/"))
        result.status = parts[1].toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            result.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                  lines[i].mid(colon + 1).trimmed());
    }
    result.body = raw.mid(end + 4);
    return result;
}

bool connectFrom(QTcpSocket& socket, quint16 port, const QString& from) {
    if (from.contains(QLatin1Char(':'))) {
        // IPv6 test-network addresses go through rawConnect. Qt then adopts the descriptor in
        // ConnectingState and waits up to 15 s for the handshake.
        const int fd = rawConnect(port, from, 0, 0, false);
        if (fd < 0 || !socket.setSocketDescriptor(fd, QAbstractSocket::ConnectingState))
            return false;
        return socket.waitForConnected(15000);
    }
    // Port 0 lets the system choose the local port for the given address.
    if (!from.isEmpty() && !socket.bind(QHostAddress(from), 0))
        return false;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    return socket.waitForConnected(15000);
}

// Buffer size and segment size are set before connect, because they take effect during the
// handshake. IP_BIND_ADDRESS_NO_PORT defers the choice of local port to connect(), so many
// connections from one address do not each reserve a port at bind. Without wait, EINPROGRESS
// counts as success. Either way the descriptor is made non-blocking before it is returned.
int rawConnect(quint16 port, const QString& from, int receiveBuffer, int segmentSize, bool wait) {
    const bool v6 = from.contains(QLatin1Char(':'));
    const int fd =
        ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (wait ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0)
        return -1;
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    if (segmentSize > 0)
        ::setsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &segmentSize, sizeof segmentSize);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
    // Zeroed, so the local port is 0 (any) and unused fields are clear.
    sockaddr_storage local{};
    sockaddr_storage server{};
    socklen_t length = 0;
    if (v6) {
        // The addresses of the test network are routed to this machine but
        // belong to no interface.
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_FREEBIND, &on, sizeof on);
        auto& l = reinterpret_cast<sockaddr_in6&>(local);
        l.sin6_family = AF_INET6;
        ::inet_pton(AF_INET6, from.toLatin1().constData(), &l.sin6_addr);
        auto& s = reinterpret_cast<sockaddr_in6&>(server);
        s.sin6_family = AF_INET6;
        s.sin6_port = htons(port);
        s.sin6_addr = in6addr_loopback;
        length = sizeof(sockaddr_in6);
    } else {
        auto& l = reinterpret_cast<sockaddr_in&>(local);
        l.sin_family = AF_INET;
        ::inet_pton(AF_INET, from.isEmpty() ? "127.0.0.1" : from.toLatin1().constData(), &l.sin_addr);
        auto& s = reinterpret_cast<sockaddr_in&>(server);
        s.sin_family = AF_INET;
        s.sin_port = htons(port);
        s.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof(sockaddr_in);
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), length) != 0 ||
        (::connect(fd, reinterpret_cast<const sockaddr*>(&server), length) != 0 &&
         (wait || errno != EINPROGRESS))) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// Network and host are written in hex: (1, 1) gives "fd5a:7c00:0:1::1", and (16, 255) gives
// "fd5a:7c00:0:10::ff".
QString testNetworkAddress(int network, int host) {
    return QStringLiteral("fd5a:7c00:0:%1::%2").arg(network, 0, 16).arg(host, 0, 16);
}

QString testNetworkName(int network) {
    return QStringLiteral("fd5a:7c00:0:%1::/64").arg(network, 0, 16);
}

bool testNetworkRouted() {
    // Every address of the network is this machine's own, as 127.0.0.0/8 is.
    // (Without the route, a connection from it waits for an answer that
    // goes elsewhere.)
    QProcess ip;
    // The result of ip is not checked. The probe below decides: it listens on ::1 and connects
    // from host 1 of network 1.
    ip.start(QStringLiteral("ip"), {QStringLiteral("-6"), QStringLiteral("route"), QStringLiteral("replace"),
                                    QStringLiteral("local"), QStringLiteral("fd5a:7c00::/48"),
                                    QStringLiteral("dev"), QStringLiteral("lo")});
    ip.waitForFinished(10000);
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHostIPv6, 0))
        return false;
    QTcpSocket socket;
    return connectFrom(socket, server.serverPort(), testNetworkAddress(1, 1));
}

// Two descriptors per slot plus kOtherDescriptors: 8192 slots need kOtherDescriptors + 16384.
long openFilesForSlots(int tableSize) {
    return zolt::web::kOtherDescriptors + 2L * tableSize;
}

bool openFilesAllowed(long openFiles) {
    rlimit limit{};
    // Root may go above the hard limit. An unlimited hard limit allows any value, and a failed
    // getrlimit gives false.
    return ::geteuid() == 0 || (::getrlimit(RLIMIT_NOFILE, &limit) == 0 &&
                                (limit.rlim_max == RLIM_INFINITY || rlim_t(openFiles) <= limit.rlim_max));
}

void raiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        // Only the soft limit changes, up to the hard one, which an unprivileged process may do.
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

HttpResult sendRaw(quint16 port, const QByteArray& raw, int timeoutMs, const QString& from) {
    QTcpSocket socket;
    // A failed connection gives a default result, with answered false and status 0.
    if (!connectFrom(socket, port, from))
        return {};
    socket.write(raw);
    socket.waitForBytesWritten(5000);
    QByteArray received;
    QElapsedTimer timer;
    timer.start();
    bool closed = false;
    while (timer.elapsed() < timeoutMs) {
        if (socket.state() != QAbstractSocket::ConnectedState) {
            closed = true;
            break;
        }
        // Waits in slices of at most 200 ms, and at least 1 ms near the deadline, so a close is
        // noticed quickly.
        if (socket.waitForReadyRead(
                int(std::max<qint64>(1, std::min<qint64>(200, timeoutMs - timer.elapsed())))))
            received += socket.readAll();
    }
    // Picks up bytes that arrived together with the close.
    received += socket.readAll();
    HttpResult result = parseHttp(received);
    result.closed = closed;
    return result;
}

namespace {

// Each line of extraHeaders must end in CRLF, as basicAuth, ownOrigin and ownReferer produce. A
// POST adds its own type and a length from the body, so a 42-byte body gives "Content-Length: 42".
QByteArray request(const WebService& svc, const QByteArray& method, const QByteArray& path,
                   const QByteArray& body, const QByteArray& extraHeaders) {
    QByteArray raw =
        method + ' ' + path + " HTTP/1.1\r\nHost: " + svc.hostHeader().toLatin1() + "\r\n" + extraHeaders;
    if (method == "POST")
        raw += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n";
    return raw + "\r\n" + body;
}

} // namespace

PendingGet::PendingGet(const WebService& svc, const QByteArray& path, const QByteArray& extraHeaders,
                       const QString& from) {
    // On a failed connection nothing is sent and received stays empty.
    if (!connectFrom(socket, svc.port(), from))
        return;
    socket.write(request(svc, "GET", path, {}, extraHeaders));
    socket.waitForBytesWritten(5000);
    // Gathers bytes only while the event loop runs.
    QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
}

HttpResult get(const WebService& svc, const QByteArray& path, const QByteArray& extraHeaders,
               const QString& from) {
    return sendRaw(svc.port(), request(svc, "GET", path, {}, extraHeaders), 30000, from);
}

HttpResult post(const WebService& svc, const QByteArray& path, const QByteArray& body,
                const QByteArray& extraHeaders) {
    return sendRaw(svc.port(), request(svc, "POST", path, body, extraHeaders));
}

QByteArray basicAuth(const QString& user, const QString& password) {
    // Base64 of the UTF-8 text "user:password".
    return "Authorization: Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64() + "\r\n";
}

QByteArray ownOrigin(const WebService& svc) {
    return "Origin: http://" + svc.hostHeader().toLatin1() + "\r\n";
}

QByteArray ownReferer(const WebService& svc, const QByteArray& page) {
    return "Referer: http://" + svc.hostHeader().toLatin1() + "/" + page + "\r\n";
}

CallRecord makeCall(const QString& type, const QString& name, const QString& number, const QString& time) {
    CallRecord r = sampleCall(name, time);
    r.Flag = QStringLiteral("0");
    r.CallType = type;
    r.CallerNumber = number;
    return r;
}

int addCall(const TempInstall& home, const CallRecord& record, const QString& folderKey) {
    // The day folder is created first, so the record can be added to it.
    QDir().mkpath(*nativePath(home.path(), folderKey));
    return mdlCalls::AddCallRecord(record, folderKey, false, 100);
}

QString writeMessageFile(const TempInstall& home, const CallRecord& record, const QByteArray& bytes,
                         const QString& folderKey) {
    const QString folder = *nativePath(home.path(), folderKey);
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + MessageFileName(record);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}

// Turns &amp; back into &, so each link can be requested as a path.
QList<QByteArray> deleteLinks(const QByteArray& page) {
    static const QRegularExpression link(QStringLiteral("href=\"(/del\\?call=[^\"]*)\""));
    QList<QByteArray> links;
    auto it = link.globalMatch(QString::fromUtf8(page));
    while (it.hasNext()) {
        QString href = it.next().captured(1);
        href.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        links.append(href.toLatin1());
    }
    return links;
}

int countOccurrences(const QByteArray& haystack, const QByteArray& needle) {
    int n = 0;
    // Counts matches that do not overlap: "aa" occurs 2 times in "aaaa".
    for (qsizetype at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + needle.size()))
        ++n;
    return n;
}

} // namespace zolt::test
