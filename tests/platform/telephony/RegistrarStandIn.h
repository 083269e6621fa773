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

    struct Register {
        qint64 atMs = 0; // since bind()
        bool credentials = false;
        bool accepted = false;
        QByteArray text;
    };
    const std::vector<Register>& registers() const { return registers_; }
    int withCredentials() const;

private:
    void read();
    bool digestMatches(const QByteArray& authorization) const;

    QByteArray user_;
    QByteArray password_;
    QUdpSocket socket_;
    qint64 startMs_ = 0;
    int nonces_ = 0;
    std::vector<Register> registers_;
};

} // namespace zolt::test
