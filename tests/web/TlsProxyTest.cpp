// The pages reached through a TLS reverse proxy, configured as the README
// says: nginx with a self-signed certificate in front of the service's port.
#include "tests/web/WebFixture.h"

#include "tests/support/Ports.h"
#include "tests/support/Programs.h"
#include "tests/support/SmtpServer.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zolt::test;
using namespace std::chrono_literals;

namespace {

// Settings subkey of the answering-machine options; the test reads txtNumOfRing there to see
// whether a POST to /options took effect.
const QString kAnswer = QStringLiteral("Answer\\TabAnsweringMachine");

// nginx lives in sbin, which a user's PATH may lack.
QString nginxProgram() {
    // Searches only the two listed folders, not PATH; an empty result makes the test skip.
    return QStandardPaths::findExecutable(QStringLiteral("nginx"),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
}

// nginx in the foreground, in a folder of its own, proxying https on port to
// the service.
class TlsProxy {
public:
    // When the configuration cannot be written, no process starts, so its state stays NotRunning
    // and the test's wait below ends at once.
    TlsProxy(quint16 servicePort, const QString& cert, const QString& key) : port_(unusedPort()) {
        const QString folder = dir_.path();
        QFile conf(folder + QStringLiteral("/nginx.conf"));
        if (!conf.open(QIODevice::WriteOnly))
            return;
        // Keeping nginx in the foreground lets QProcess own it and lets terminate() reach it. The
        // pid, log and temp paths all point into the temporary folder, so no system folder is
        // needed. Each arg() fills every use of its placeholder, so all six %1 become the folder.
        // Host is passed through as the client sent it, so the service sees the proxy's address
        // and port.
        conf.write(QStringLiteral(R"(daemon off;
worker_processes 1;
pid %1/nginx.pid;
error_log %1/error.log;
events {}
http {
    access_log off;
    client_body_temp_path %1/body;
    proxy_temp_path %1/proxy;
    fastcgi_temp_path %1/fastcgi;
    uwsgi_temp_path %1/uwsgi;
    scgi_temp_path %1/scgi;
    server {
        listen 127.0.0.1:%2 ssl;
        ssl_certificate     %3;
        ssl_certificate_key %4;
        location / {
            proxy_pass http://127.0.0.1:%5;
            proxy_set_header Host $http_host;
        }
    }
}
)")
                       .arg(folder)
                       .arg(port_)
                       .arg(cert, key)
                       .arg(servicePort)
                       .toUtf8());
        conf.close();
        // -p makes the temporary folder the prefix and -c names the written configuration.
        process_.start(nginxProgram(), {QStringLiteral("-p"), folder, QStringLiteral("-c"), conf.fileName()});
    }
    // SIGTERM first; the process is killed only if it has not ended within 10 s.
    ~TlsProxy() {
        process_.terminate();
        if (!process_.waitForFinished(10000))
            process_.kill();
    }
    QProcess& process() { return process_; }
    quint16 port() const { return port_; }
    // Read on failure for the assertion message; empty when the log is missing.
    QString log() const {
        QFile f(dir_.path() + QStringLiteral("/error.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QTemporaryDir dir_;
    quint16 port_;
    QProcess process_;
};

// status stays 0 when curl printed no usable code.
struct CurlResult {
    int status = 0;
    QByteArray body;
};

// The -w option prints a newline and the HTTP code after the body, so the text after the last
// newline is the status and everything before it is the body. For "<html>…\n200", status is 200.
// With no newline at all, cut is -1: the whole output is parsed as the status (0 unless it is a
// number) and the body is empty. --cacert makes curl trust the self-signed certificate.
CurlResult curl(const QString& cert, const QString& url, const QStringList& more) {
    QProcess p;
    p.start(QStringLiteral("curl"), QStringList{QStringLiteral("-sS"), QStringLiteral("--max-time"),
                                                QStringLiteral("30"), QStringLiteral("--cacert"), cert,
                                                QStringLiteral("-w"), QStringLiteral("\n%{http_code}")} +
                                        more + QStringList{url});
    // Longer than curl's own 30 s limit, so curl ends itself first.
    p.waitForFinished(60000);
    QByteArray out = p.readAllStandardOutput();
    const qsizetype cut = out.lastIndexOf('\n');
    return {out.mid(cut + 1).toInt(), out.left(std::max<qsizetype>(cut, 0))};
}

TEST(WebTlsProxy, ThePagesWorkWholeThroughTheProxy) {
    if (nginxProgram().isEmpty())
        GTEST_SKIP() << "nginx is missing (scripts/setup installs nginx-light)";
    QTemporaryDir certs;
    QString cert;
    QString key;
    ASSERT_TRUE(makeCertificate(certs.path(), &cert, &key));
    WebService svc({QStringLiteral("1"), QStringLiteral("owner"), QStringLiteral("pw123")});
    addCall(svc.home(), makeCall(QStringLiteral("2"), QStringLiteral("Ann"), QStringLiteral("111")));
    ASSERT_TRUE(svc.start());
    TlsProxy proxy(svc.port(), cert, key);
    const QString base = QStringLiteral("https://127.0.0.1:%1").arg(proxy.port());
    const QStringList owner{QStringLiteral("-u"), QStringLiteral("owner:pw123")};
    // The wait ends as soon as nginx exits or curl gets any HTTP code back. A code proves that TLS
    // and the proxy path work. The assertion that follows tells an exit apart from readiness and
    // prints nginx's error log.
    ASSERT_TRUE(waitUntil(
        [&] {
            spin(50ms);
            return proxy.process().state() != QProcess::Running ||
                   curl(cert, base + QStringLiteral("/calls"), {}).status != 0;
        },
        60s));
    ASSERT_EQ(proxy.process().state(), QProcess::Running) << proxy.log().toStdString();

    // Without credentials the request is refused through the proxy as well.
    EXPECT_EQ(curl(cert, base + QStringLiteral("/calls"), {}).status, 401);
    const CurlResult page = curl(cert, base + QStringLiteral("/calls"), owner);
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains(">Ann<"));

    // The browser on the proxy's https pages sends that as its Origin: the
    // options change; another site's still changes nothing.
    const QStringList post{QStringLiteral("--data"),
                           QStringLiteral("RunAnsweringMachine=On&NumOfRings=6&GetMessages=No")};
    // Another site's Origin is refused, and the ring count must stay unchanged.
    EXPECT_EQ(
        curl(cert, base + QStringLiteral("/options"),
             owner + post + QStringList{QStringLiteral("-H"), QStringLiteral("Origin: https://evil.example")})
            .status,
        403);
    EXPECT_NE(svc.setting(kAnswer, QStringLiteral("txtNumOfRing")), QStringLiteral("6"));
    // An Origin equal to base, with https and the proxy's port, is accepted and the option is
    // stored.
    EXPECT_EQ(curl(cert, base + QStringLiteral("/options"),
                   owner + post + QStringList{QStringLiteral("-H"), QStringLiteral("Origin: ") + base})
                  .status,
              200);
    EXPECT_EQ(svc.setting(kAnswer, QStringLiteral("txtNumOfRing")), QStringLiteral("6"));
}

} // namespace
