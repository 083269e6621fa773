#pragma once

#include "common/CallRecord.h"
#include "tests/support/TempInstall.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QTcpSocket>

#include <memory>
#include <string>

namespace zolt::test {

// Web settings written into the installation's settings before the service starts.
struct WebSettings {
    QString protect = QStringLiteral("0");
    QString userName;
    QString password;
    // 0: an unused port is chosen (tests/support/Ports.h).
    quint16 port = 0;
    // The open-file limit the service starts with (soft and hard alike,
    // so its table of connections is sized by it); 0: this process's.
    long openFiles = 0;
};

// The open-file limit under which the web server's table has tableSize slots,
// and whether a service may be started with it (a limit above the hard one
// only for root).
long openFilesForSlots(int tableSize);
bool openFilesAllowed(long openFiles);

// A real "zoltsvc -gc" in a temporary installation folder with web access on.
class WebService {
public:
    explicit WebService(const WebSettings& settings = {},
                        const QList<QPair<QByteArray, QByteArray>>& env = {});
    ~WebService();

    // Starts the service and waits until the port answers.
    bool start();
    void stop();

    TempInstall& home() { return home_; }
    quint16 port() const { return port_; }
    QProcess* process() const { return process_.get(); }
    QString hostHeader() const;

    // A value of the installation's settings, read afresh.
    QString setting(const QString& subkey, const QString& name) const;
    void setSetting(const QString& subkey, const QString& name, const QString& value) const;

    // Today's journal of the given kind ("_WWW.txt", "_Sys.txt").
    QByteArray journal(const QString& suffix) const;
    // Whether the service still runs, and its journals: for a failure's message.
    std::string state() const;

private:
    TempInstall home_;
    WebSettings settings_;
    QList<QPair<QByteArray, QByteArray>> env_;
    quint16 port_ = 0;
    std::unique_ptr<QProcess> process_;
};

struct HttpResult {
    bool answered = false; // something came back before the time ran out
    bool closed = false;   // the server closed the connection
    int status = 0;
    QByteArray statusLine;
    QMap<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;
    QByteArray raw;
};

// Loopback addresses other than 127.0.0.1, for clients that must reach the
// server as other peers.
inline const QString kOtherPeer = QStringLiteral("127.0.0.2");
inline const QString kThirdPeer = QStringLiteral("127.0.0.3");

// Connects socket to the server's port on 127.0.0.1 from the loopback address
// from (127.0.0.1 when empty), or to ::1 from an address of the test network
// below.
bool connectFrom(QTcpSocket& socket, quint16 port, const QString& from = {});

// A plain non-blocking socket connected to the server's port from the
// loopback address from (from an address of the test network below, to
// ::1), with the receive buffer and the largest segment (0: the system's)
// set before the connection is made; -1 when it failed.
// A small segment, as on a real network, keeps the server's send buffer for
// the connection small.
// Without wait, the connection may still be under way.
int rawConnect(quint16 port, const QString& from, int receiveBuffer = 0, int segmentSize = 0,
               bool wait = true);

// The network fd5a:7c00::/48 stands for many IPv6 hosts, each with its /64:
// the address of host (from 1) in network (from 1), and the name the
// journal gives that /64 network.
QString testNetworkAddress(int network, int host);
QString testNetworkName(int network);
// Whether the test network reaches this machine, routing it to the loopback
// device when it does not yet (which needs root); tests without it skip.
bool testNetworkRouted();

// Lets this process hold as many descriptors as the system allows, for
// tests with thousands of connections.
void raiseDescriptorLimit();

// Sends raw bytes on a new connection and reads until the server closes it
// or timeoutMs pass (a bound for a busy machine, not a wait).
HttpResult sendRaw(quint16 port, const QByteArray& raw, int timeoutMs = 30000, const QString& from = {});
HttpResult parseHttp(const QByteArray& raw);

// A GET with Host and extra header lines, sent on its own connection from
// the loopback address from; its reply gathers while the test spins the
// event loop (spin, waitUntil).
struct PendingGet {
    PendingGet(const WebService& svc, const QByteArray& path, const QByteArray& extraHeaders = {},
               const QString& from = {});
    QTcpSocket socket;
    QByteArray received;
};

// A GET or POST with Host, optional credentials and extra header lines; the
// GET from the loopback address from (127.0.0.1 when empty).
HttpResult get(const WebService& svc, const QByteArray& path, const QByteArray& extraHeaders = {},
               const QString& from = {});
HttpResult post(const WebService& svc, const QByteArray& path, const QByteArray& body,
                const QByteArray& extraHeaders = {});

QByteArray basicAuth(const QString& user, const QString& password);
// The Origin and Referer lines of a request from the server's own pages.
QByteArray ownOrigin(const WebService& svc);
QByteArray ownReferer(const WebService& svc, const QByteArray& page = "calls");

// Call store helpers, through the service's own call store functions; the
// folder key is a day folder below "\Data\Log\".
inline const QString kDayKey = QStringLiteral("\\Data\\Log\\2026\\12\\13\\");
CallRecord makeCall(const QString& type, const QString& name, const QString& number,
                    const QString& time = QStringLiteral("10:15:30 PM"));
// Appends the record to the day folder and puts it first in "\Data\Last";
// returns its record number.
int addCall(const TempInstall& home, const CallRecord& record, const QString& folderKey = kDayKey);
// Writes the message wave file of a record into its folder.
QString writeMessageFile(const TempInstall& home, const CallRecord& record, const QByteArray& bytes,
                         const QString& folderKey = kDayKey);

// Rows of the calls table as the delete links name them, in page order.
QList<QByteArray> deleteLinks(const QByteArray& page);
int countOccurrences(const QByteArray& haystack, const QByteArray& needle);

} // namespace zolt::test
