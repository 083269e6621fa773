#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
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
    // From now on it reads every REGISTER and answers none.
    void fallSilent() { silent_ = true; }
    // How long its 200 keeps a binding (the Contact's expires), 0: what was asked.
    void grant(int seconds) { grantText_ = seconds > 0 ? QByteArray::number(seconds) : QByteArray(); }
    // Its 200 writes the Contact's expires as this text ("4294967297", "abc").
    void grant(const QByteArray& expires) { grantText_ = expires; }
    // Its 200 lists these bindings of other devices of the account (Contact
    // values) before the one registered; without the registered one when
    // listOwn is false. A non-empty expiresHeader adds an Expires header field.
    void listBindings(const QByteArray& others, bool listOwn = true, const QByteArray& expiresHeader = {}) {
        otherBindings_ = others;
        listOwn_ = listOwn;
        expiresHeader_ = expiresHeader;
    }
    // A REGISTER with the right digest asking less than this is answered
    // "423 Interval Too Brief" with this Min-Expires.
    void requireAtLeast(int seconds) { minExpires_ = seconds; }
    // Its answers' Via says it saw the line's requests come from this address
    // (received and rport), as a registrar beyond a NAT does.
    void seeLineAt(const QByteArray& host, quint16 port) {
        seenHost_ = host;
        seenPort_ = port;
    }
    // Its 200 writes the registered binding with this URI scheme ("SIP").
    void writeOwnScheme(const QByteArray& scheme) { ownScheme_ = scheme; }
    // A nonce is taken for this long after it was given; a REGISTER whose
    // digest names an older one is challenged afresh, with stale=TRUE when
    // its digest is otherwise right and stale is true.
    void expireNonces(int ms, bool stale) {
        nonceLifetimeMs_ = ms;
        staleFlag_ = stale;
    }
    // True once every nonce it gave out has expired.
    bool noncesExpired() const;
    // Whether a binding it granted is still in force (not taken back, not run out).
    bool holdsBinding() const;
    // Runs the event loop until everything sent to it so far was read.
    bool flush();

    struct Register {
        qint64 atMs = 0; // since bind()
        bool credentials = false;
        bool accepted = false;
        bool unregisters = false; // expires 0
        bool staleNonce = false;  // its digest named an expired nonce
        bool again = false;       // a retransmission: its Via branch came before
        bool tooBrief = false;    // answered 423
        int askedSeconds = 0;
        QByteArray text;
    };
    const std::vector<Register>& registers() const { return registers_; }
    int withCredentials() const;

private:
    void read();
    bool digestMatches(const QByteArray& authorization) const;
    bool nonceExpired(const QByteArray& authorization) const;
    qint64 nowMs() const;

    QByteArray user_;
    QByteArray password_;
    QByteArray status_;
    QByteArray headers_;
    QByteArray grantText_;
    QByteArray otherBindings_;
    bool listOwn_ = true;
    QByteArray expiresHeader_;
    int minExpires_ = 0;
    QByteArray seenHost_;
    quint16 seenPort_ = 0;
    QByteArray ownScheme_;
    int nonceLifetimeMs_ = 0;
    bool staleFlag_ = false;
    // When each nonce was given, since bind().
    QHash<QByteArray, qint64> nonceGivenMs_;
    // Contact URI -> until when its binding holds, since bind().
    QHash<QByteArray, qint64> bindings_;
    QSet<QByteArray> branches_;
    bool flushed_ = false;
    bool silent_ = false;
    QUdpSocket socket_;
    qint64 startMs_ = 0;
    int nonces_ = 0;
    std::vector<Register> registers_;
};

} // namespace zolt::test
