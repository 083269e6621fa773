#include "web/ReplyPump.h"

#include <algorithm>
#include <cerrno>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <utility>

namespace zolt::web {

namespace {

constexpr int kMaxPieces = 16;
constexpr qint64 kFileChunk = 1024 * 1024;

} // namespace

ReplyPump::ReplyPump(QString appFolder) : appFolder_(std::move(appFolder)) {}

bool ReplyPump::load(ClientSlot& slot, HttpReply reply) {
    qint64 length = reply.bodySize();
    slot.fileOffset = 0;
    if (!reply.filePath.isEmpty()) {
        auto file = ServedFile::open(reply.filePath, appFolder_);
        if (!file)
            return false;
        length = file->size();
        slot.sendFd = file->fd();
        slot.sendSize = file->size();
        slot.file = std::move(file);
    } else if (reply.kept) {
        slot.sendFd = reply.kept->fd();
        slot.sendSize = reply.keptLength;
        slot.kept = std::move(reply.kept);
    }
    slot.pieces = std::move(reply.body);
    slot.pieces.prepend(header(reply, length));
    slot.piece = 0;
    slot.offset = 0;
    return true;
}

QByteArray ReplyPump::header(const HttpReply& reply, qint64 length) {
    // The same page goes out again and again: so does its header.
    if (!reply.extraHeaders.isEmpty())
        return headerBlock(reply, length);
    if (reply.status != lastHeader_.status || length != lastHeader_.length ||
        reply.contentType != lastHeader_.contentType)
        lastHeader_ = {reply.status, length, reply.contentType, headerBlock(reply, length)};
    return lastHeader_.bytes;
}

ReplyPump::Step ReplyPump::send(ClientSlot& slot) {
    for (qint64 budget = kSendPerEvent;;) {
        if (budget <= 0)
            return {}; // the rest in a later round
        ssize_t sent = 0;
        if (slot.piece < slot.pieces.size()) {
            iovec iov[kMaxPieces];
            int count = 0;
            for (qsizetype i = slot.piece; i < slot.pieces.size() && count < kMaxPieces; ++i) {
                const QByteArray& piece = slot.pieces[i];
                const qsizetype skip = i == slot.piece ? slot.offset : 0;
                if (piece.size() > skip)
                    iov[count++] = {const_cast<char*>(piece.constData() + skip), size_t(piece.size() - skip)};
            }
            if (count == 0) {
                slot.piece = slot.pieces.size();
                continue;
            }
            msghdr message{};
            message.msg_iov = iov;
            message.msg_iovlen = size_t(count);
            // With a file to follow, the header goes out in full packets with
            // the file's first bytes.
            const int more = slot.fileOffset < slot.sendSize ? MSG_MORE : 0;
            sent = ::sendmsg(slot.fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT | more);
            for (qsizetype left = sent; left > 0 && slot.piece < slot.pieces.size();) {
                const qsizetype rest = slot.pieces[slot.piece].size() - slot.offset;
                if (left < rest) {
                    slot.offset += left;
                    left = 0;
                } else {
                    left -= rest;
                    ++slot.piece;
                    slot.offset = 0;
                }
            }
        } else if (slot.fileOffset < slot.sendSize) {
            off_t offset = off_t(slot.fileOffset);
            sent = ::sendfile(slot.fd, slot.sendFd, &offset,
                              size_t(std::min(kFileChunk, slot.sendSize - slot.fileOffset)));
            if (sent == 0) {
                // The client must see the reply short of its Content-Length.
                return {Sent::Cut};
            }
            if (sent > 0)
                slot.fileOffset = qint64(offset);
        } else {
            return {Sent::Finished};
        }
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return {};
            return {Sent::Failed, errno};
        }
        slot.moved += sent;
        budget -= sent;
    }
}

ReplyPump::After ReplyPump::finish(ClientSlot& slot) {
    dropReply(slot);
    // A client that has sent its request and nothing more gets the plain
    // close, which ends the reply whole. Otherwise our end is shut and
    // whatever the client still sends is read and dropped until it closes,
    // so it never gets a reset in place of the reply.
    int unread = 0;
    if (slot.saidAll && ::ioctl(slot.fd, FIONREAD, &unread) == 0 && unread == 0)
        return After::Close;
    if (::shutdown(slot.fd, SHUT_WR) != 0)
        return After::Close;
    return After::Linger;
}

void dropReply(ClientSlot& slot) {
    slot.pieces.clear();
    slot.piece = 0;
    slot.offset = 0;
    slot.file.reset();
    slot.kept.reset();
    slot.sendFd = -1;
    slot.sendSize = 0;
    slot.fileOffset = 0;
    slot.progressMark = 0;
}

} // namespace zolt::web
