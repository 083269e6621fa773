#pragma once

#include <QByteArray>
#include <QUdpSocket>

#include <vector>

namespace zolt::test {

// A registrar of the tests' own on 127.0.0.1: it challenges a REGISTER
// without credentials with a digest 401, answers one whose digest matches its
// account and password with 200, and refuses any other with 401. It keeps
// what came.
class RegistrarStandIn {
public:
    RegistrarStandIn(const QByteArray& user, const QByteArray& password);

    // Binds a port below the system's own range; false when it could not.
    bool bind();
    quint16 port() const { return socket_.localPort(); }
    // The password it takes from now on.
    void setPassword(const QByteArray& password) { password_ = password; }
    // Every REGISTER is answered with this status line ("503 Service
    // Unavailable") and these header lines until it is cleared.
    void answerWith(const QByteArray& status, const QByteArray& headers = {}) {
        status_ = status;
        headers_ = headers;
    }
    // How long its 200 keeps a binding (the Contact's expires), 0: what was asked.
    void grant(int seconds) { grantSeconds_ = seconds; }
    // Runs the event loop until everything sent to it so far was read.
    bool flush();

    struct Register {
        qint64 atMs = 0; // since bind()
        bool credentials = false;
        bool accepted = false;
        bool unregisters = false; // expires 0
        QByteArray text;
    };
    const std::vector<Register>& registers() const { return registers_; }
    int withCredentials() const;

private:
    void read();
    bool digestMatches(const QByteArray& authorization) const;

    QByteArray user_;
    QByteArray password_;
    QByteArray status_;
    QByteArray headers_;
    int grantSeconds_ = 0;
    bool flushed_ = false;
    QUdpSocket socket_;
    qint64 startMs_ = 0;
    int nonces_ = 0;
    std::vector<Register> registers_;
};

} // namespace zolt::test
