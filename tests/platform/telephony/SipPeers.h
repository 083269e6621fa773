#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <chrono>
#include <memory>
#include <vector>

namespace zolt::test {

// A port on 127.0.0.1 that nothing uses at the moment (UDP and TCP), the
// one after it too; below the system's own range, so no outgoing connection
// of a busy machine takes it before the test's server binds it.
quint16 freePort();
// Binds socket on address to a port below the system's own range; false
// when none could be had.
bool bindUnusedPort(QUdpSocket& socket, const QHostAddress& address = QHostAddress::LocalHost);

// Debian's baresip as the far end of the SIP line, in a private
// configuration folder: it talks a wave file into its calls, dumps what it
// hears into wave files, and takes commands over its TCP control socket.
class Baresip {
public:
    struct Options {
        // What the peer says; silence when empty.
        QString sayWave;
        // Answers incoming calls by itself.
        bool autoAnswer = false;
        QString user = QStringLiteral("tester");
    };

    explicit Baresip(const Options& options);
    ~Baresip();

    // Starts the program and connects to its control socket.
    bool start();
    QString uri() const;
    quint16 sipPort() const { return sipPort_; }

    // Sends a command ("dial", "hangup", "sndcode", ...); true when the
    // peer took it.
    bool command(const QString& name, const QString& params = {});
    // Runs the event loop until the peer reported an event of this type.
    bool waitEvent(const QString& type, std::chrono::milliseconds limit = std::chrono::seconds(20));
    bool hasEvent(const QString& type) const;
    QStringList eventTypes() const;
    QString output() const { return output_; }

    // The audio the peer heard (decoded from the line), 8 kHz mono; empty
    // when it wrote none.
    QVector<qint16> heard() const;
    void stop();

private:
    bool startOnce();
    void readControl();

    Options options_;
    QTemporaryDir dir_;
    quint16 sipPort_ = 0;
    quint16 controlPort_ = 0;
    std::unique_ptr<QProcess> process_;
    std::unique_ptr<QTcpSocket> control_;
    QByteArray pending_;
    std::vector<QJsonObject> events_;
    std::vector<QJsonObject> responses_;
    QString output_;
    int token_ = 0;
};

// A SIPp scenario run against a SIP address.
class Sipp {
public:
    // scenario: the XML text; target: "127.0.0.1:PORT"; extra arguments follow.
    Sipp(const QString& scenario, const QString& target, const QStringList& extra = {});
    ~Sipp();

    bool start();
    // Its exit code, -1 when it did not end in time.
    int waitExit(std::chrono::milliseconds limit = std::chrono::seconds(40));
    QString output() const { return output_; }
    // The messages it sent and received (its -trace_msg file).
    QString messages() const;
    quint16 port() const { return port_; }
    QString folder() const { return dir_.path(); }

private:
    bool startOnce();
    // SIPp's exit code for a socket it could not bind.
    static constexpr int kBindFailed = 254;

    QTemporaryDir dir_;
    QString target_;
    QStringList extra_;
    quint16 port_ = 0;
    std::unique_ptr<QProcess> process_;
    QString output_;
};

} // namespace zolt::test
