#include "web/frmHTTP.h"

#include "service/mdlLog.h"
#include "web/HttpAuth.h"

#include <QHostAddress>

#include <sys/socket.h>

namespace zolt::web {

namespace {

int idleTimeFromEnvironment() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("ZOLT_WEB_IDLE_MS", &ok);
    return ok && ms > 0 ? ms : frmHTTP::kDefaultIdleMs;
}

} // namespace

frmHTTP::frmHTTP(service::frmMain& hub, QObject* parent)
    : QObject(parent), hub_(hub), router_(hub), idleMs_(idleTimeFromEnvironment()) {
    Form_Load();
}

frmHTTP::~frmHTTP() {
    listener.close();
    for (int i = 0; i < kSlots; ++i) {
        if (sender[i]->socket)
            sender[i]->socket->abort();
        freeSlot(i);
    }
}

void frmHTTP::Form_Load() {
    sender.reserve(kSlots);
    for (int i = 0; i < kSlots; ++i) {
        auto slot = std::make_unique<Slot>();
        slot->idle.setSingleShot(true);
        connect(&slot->idle, &QTimer::timeout, this, [this, i] { idle_Timeout(i); });
        sender.push_back(std::move(slot));
    }
    // Connections wait in the system's queue while every slot is taken; Qt
    // keeps at most one of them accepted but unserved.
    listener.setMaxPendingConnections(1);
    connect(&listener, &QTcpServer::newConnection, this, &frmHTTP::listener_ConnectionRequest);

    const long port = hub_.RCWWWPort;
    const bool portOk = port > 0 && port <= 65535;
    if (portOk && listener.listen(QHostAddress::Any, quint16(port)))
        return;
    const QString description = portOk ? listener.errorString() : QStringLiteral("Invalid port %1").arg(port);
    const long number =
        portOk ? long(listener.serverError()) : long(QAbstractSocket::UnsupportedSocketOperationError);
    hub_.RCWWWAllow = 0;
    mdlLog::WriteWWWLog(QStringLiteral("Can't opening WWW,") + description + QStringLiteral(" (") +
                        QString::number(number) + QLatin1Char(')'));
    mdlLog::WriteSysLog(QStringLiteral("Can't opening WWW - ") + description, number,
                        QStringLiteral("OpenWeb"));
}

int frmHTTP::firstFreeSlot() const {
    for (int i = 0; i < kSlots; ++i) {
        if (sender[i]->SlotFree)
            return i;
    }
    return -1;
}

void frmHTTP::listener_ConnectionRequest() {
    while (listener.hasPendingConnections()) {
        const int index = firstFreeSlot();
        if (index < 0) {
            listener.pauseAccepting();
            return;
        }
        QTcpSocket* socket = listener.nextPendingConnection();
        if (!socket)
            return;
        Slot& slot = *sender[index];
        slot.socket = socket;
        slot.SlotFree = false;
        slot.SlotSending = false;
        slot.SlotError = false;
        slot.request.clear();
        connect(socket, &QTcpSocket::readyRead, this, [this, index] { sender_DataArrival(index); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, index] { sender_SendComplete(index); });
        connect(socket, &QTcpSocket::disconnected, this, [this, index] { sender_Close(index); });
        connect(socket, &QTcpSocket::errorOccurred, this,
                [this, index](QAbstractSocket::SocketError error) { sender_Error(index, error); });
        slot.idle.start(idleMs_);
        // Data may have come with the connection.
        if (socket->bytesAvailable() > 0)
            sender_DataArrival(index);
    }
}

void frmHTTP::sender_DataArrival(int index) {
    Slot& slot = *sender[index];
    if (!slot.socket)
        return;
    const QByteArray data = slot.socket->readAll();
    // One request per connection: whatever follows it is not read.
    if (slot.replying || slot.lingering)
        return;
    slot.request += data;
    switch (checkGathered(slot.request)) {
    case Gathered::Incomplete:
        return;
    case Gathered::Complete:
        route(index, slot.request);
        return;
    case Gathered::UnknownMethod:
        startReply(index, errorReply(501));
        return;
    case Gathered::TooLarge:
        startReply(index, errorReply(413));
        return;
    case Gathered::Bad:
        startReply(index, errorReply(400));
        return;
    }
}

void frmHTTP::route(int index, const QByteArray& text) {
    const auto request = parseRequest(text);
    sender[index]->request.clear();
    if (!request) {
        startReply(index, errorReply(400));
        return;
    }
    mdlLog::WriteWWWLog(QString::fromLatin1(withoutCredentials(request->raw)));
    if (!authorized(*request, hub_.RCWWWProtect, hub_.RCWWWUserName, hub_.RCWWWPass)) {
        startReply(index, AccessDenied());
        return;
    }
    startReply(index, router_.handle(*request));
}

void frmHTTP::startReply(int index, HttpReply reply) {
    Slot& slot = *sender[index];
    if (!slot.socket)
        return;
    qint64 length = reply.body.size();
    if (!reply.filePath.isEmpty()) {
        auto file = std::make_unique<QFile>(reply.filePath);
        if (!file->open(QIODevice::ReadOnly)) {
            startReply(index, errorReply(404));
            return;
        }
        length = file->size();
        slot.file = std::move(file);
        slot.fileLeft = length;
    }
    slot.replying = true;
    slot.pending = headerBlock(reply, length) + reply.body;
    slot.sent = 0;
    slot.idle.start(idleMs_);
    pump(index);
}

void frmHTTP::pump(int index) {
    Slot& slot = *sender[index];
    if (!slot.socket || !slot.replying || slot.SlotSending || slot.socket->bytesToWrite() > 0)
        return;
    QByteArray block;
    if (slot.sent < slot.pending.size()) {
        block = slot.pending.mid(slot.sent, kBlockSize);
        slot.sent += block.size();
    } else if (slot.file && slot.fileLeft > 0) {
        block = slot.file->read(std::min(kBlockSize, slot.fileLeft));
        if (block.isEmpty()) {
            // The file shrank or failed under us: cut the reply, so the client
            // sees it short of its Content-Length.
            slot.SlotError = true;
            slot.socket->abort();
            freeSlot(index);
            return;
        }
        slot.fileLeft -= block.size();
    }
    if (block.isEmpty()) {
        endReply(index);
        return;
    }
    slot.SlotSending = true;
    if (slot.socket->write(block) != block.size()) {
        slot.SlotError = true;
        slot.socket->abort();
        freeSlot(index);
    }
}

void frmHTTP::endReply(int index) {
    Slot& slot = *sender[index];
    slot.file.reset();
    slot.replying = false;
    slot.pending.clear();
    const qintptr fd = slot.socket->socketDescriptor();
    if (fd < 0 || ::shutdown(int(fd), SHUT_WR) != 0) {
        slot.socket->abort();
        freeSlot(index);
        return;
    }
    slot.lingering = true;
    slot.idle.start(std::min(idleMs_, kLingerMs));
}

void frmHTTP::sender_SendComplete(int index) {
    Slot& slot = *sender[index];
    if (!slot.socket || slot.socket->bytesToWrite() > 0)
        return;
    slot.SlotSending = false;
    if (slot.replying) {
        slot.idle.start(idleMs_);
        pump(index);
    }
}

void frmHTTP::sender_Close(int index) {
    freeSlot(index);
}

void frmHTTP::sender_Error(int index, QAbstractSocket::SocketError error) {
    Slot& slot = *sender[index];
    if (!slot.socket)
        return;
    // A client closing its end is the ordinary end of a connection, not a failure.
    if (error != QAbstractSocket::RemoteHostClosedError) {
        const QString line = QStringLiteral("sender_Error:") + slot.socket->errorString() +
                             QStringLiteral(" (") + QString::number(int(error)) + QLatin1Char(')');
        mdlLog::WriteWWWLog(line);
        mdlLog::WriteSysLog(line, 0, QString());
    }
    slot.SlotError = true;
    slot.socket->abort();
    freeSlot(index);
}

void frmHTTP::idle_Timeout(int index) {
    Slot& slot = *sender[index];
    if (!slot.socket)
        return;
    if (slot.replying || slot.lingering || slot.socket->state() != QAbstractSocket::ConnectedState) {
        // The client takes nothing, or never closes its end.
        slot.socket->abort();
        freeSlot(index);
        return;
    }
    startReply(index, errorReply(408));
}

void frmHTTP::freeSlot(int index) {
    Slot& slot = *sender[index];
    slot.idle.stop();
    slot.file.reset();
    slot.fileLeft = 0;
    slot.replying = false;
    slot.lingering = false;
    slot.pending.clear();
    slot.sent = 0;
    slot.request.clear();
    slot.SlotSending = false;
    slot.SlotError = false;
    if (QTcpSocket* socket = std::exchange(slot.socket, nullptr)) {
        socket->disconnect(this);
        socket->deleteLater();
    }
    if (slot.SlotFree)
        return;
    slot.SlotFree = true;
    if (listener.isListening()) {
        listener.resumeAccepting();
        QMetaObject::invokeMethod(this, &frmHTTP::listener_ConnectionRequest, Qt::QueuedConnection);
    }
}

service::frmMain::Part webServerPart() {
    service::frmMain::Part part;
    part.load = [](service::frmMain& hub) -> std::unique_ptr<QObject> {
        return std::make_unique<frmHTTP>(hub);
    };
    return part;
}

} // namespace zolt::web
