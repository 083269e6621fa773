#pragma once

#include <QObject>
#include <QString>

#include <deque>
#include <map>
#include <memory>

class QTimer;

namespace zolt {

class RemovalWatch;

namespace channel {
class Inbox;
class PeerLink;
} // namespace channel

// The message control: one end of a numbered channel of the current
// installation folder. Sending hands a text to every other control attached to
// the same channel (in any process of this user, this one included); each of
// them raises MessageArrived once with the whole text, on its own event-loop
// thread, in the order one sender sent them. A text sent while nobody else is
// attached is lost. Use a control on one thread only, and delete it with
// deleteLater from its own signal handlers.
class uDi : public QObject {
    Q_OBJECT
public:
    // Largest text Send takes, in UTF-8 bytes.
    static constexpr qsizetype kMaxTextBytes = 8 * 1024 * 1024;
    // How deep arrivals nest when handlers run local event loops.
    static constexpr int kMaxNestedDeliveries = 8;

    explicit uDi(QObject* parent = nullptr);
    // Waits (bounded) for texts still queued for their receivers.
    ~uDi() override;

    // Attaches to the channel of the installation folder zolt::appFolder()
    // names now; true when attached. On an attached control it checks the
    // channel folder and its socket again, re-creating a removed socket.
    bool Connect(long channel);

    // Hands the text to every other attached control of the channel; true
    // also when nobody listens. False (nothing sent to anybody) when not
    // attached or the text is longer than kMaxTextBytes; see errorText().
    bool Send(const QString& text);
    // How many other controls the last successful Send handed its text to;
    // 0 means the text was lost.
    int lastReceivers() const { return lastReceivers_; }

    // Detaches: no more arrivals, the socket goes away. Texts already sent keep
    // draining to their receivers. Raises ChannelClosed.
    void Disconnect();

    // Writes queued texts without the event loop until none is left or msecs
    // pass; true when everything reached the receivers' sockets.
    bool flush(int msecs);

    bool isConnected() const;
    long channel() const { return channel_; }
    // Why the last Connect or Send failed; empty after success.
    QString errorText() const { return error_; }
    // Where this control's socket and its channel's sockets are (empty when detached).
    QString socketPath() const;
    QString channelFolder() const { return folder_; }

signals:
    void MessageArrived(const QString& text);
    // Raised once each time an attached control becomes detached: by
    // Disconnect, by a Connect whose channel folder is no longer usable, or
    // when its socket vanished and could not be made again.
    void ChannelClosed();

private:
    bool attach(long channel, const QString& folder);
    void detach();
    void refreshPeers();
    void dropClosedLinks();
    void arrived(const QString& text);
    void scheduleDelivery();
    void deliverNext();
    void checkSocket();

    long channel_ = -1;
    QString folder_;
    QString error_;
    int lastReceivers_ = 0;
    channel::Inbox* inbox_ = nullptr;
    QTimer* watch_ = nullptr;
    RemovalWatch* removal_ = nullptr;
    std::map<QString, std::unique_ptr<channel::PeerLink>> links_;
    std::deque<QString> arrivals_;
    qsizetype arrivalBytes_ = 0;
    bool deliveryPosted_ = false;
    int deliveryDepth_ = 0;
};

} // namespace zolt
