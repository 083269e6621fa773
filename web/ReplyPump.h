#pragma once

#include "web/ClientSlot.h"
#include "web/HttpReply.h"

#include <QByteArray>
#include <QString>

namespace zolt::web {

// Writes replies out to the clients' sockets: the header and pieces of a
// reply, then its file, as fast as each socket drains.
class ReplyPump {
public:
    // What one event may send before others get their turn: a long page to one
    // client never holds up a small one to another.
    static constexpr qint64 kSendPerEvent = 1024 * 1024;

    // appFolder: whose settings database is never served as a file.
    explicit ReplyPump(QString appFolder);

    // Puts reply into slot to go out from its start; false, slot's reply
    // untouched, when the reply's file cannot be opened.
    bool load(ClientSlot& slot, HttpReply reply);

    // How far one turn of sending got.
    enum class Sent {
        Blocked,  // the socket takes no more now, or the turn's share is sent
        Finished, // the whole reply is out
        Cut,      // the file shrank under us: the reply must end short
        Failed,   // the socket failed; error tells why
    };
    struct Step {
        Sent sent = Sent::Blocked;
        int error = 0;
    };
    // Sends what the socket takes of the slot's reply, up to kSendPerEvent.
    Step send(ClientSlot& slot);

    // How a connection goes on once its reply is out.
    enum class After { Close, Linger };
    // Drops the finished reply and, unless the plain close ends it, shuts
    // our end of the connection.
    After finish(ClientSlot& slot);

private:
    QByteArray header(const HttpReply& reply, qint64 length);

    QString appFolder_;
    struct {
        int status = 0;
        qint64 length = -1;
        QByteArray contentType;
        QByteArray bytes;
    } lastHeader_;
};

// Forgets the reply of a slot and closes its file.
void dropReply(ClientSlot& slot);

} // namespace zolt::web
