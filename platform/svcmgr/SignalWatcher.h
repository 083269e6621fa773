#pragma once

#include <QObject>

class QSocketNotifier;

namespace zolt::svcmgr {

// Turns SIGTERM, SIGINT and SIGHUP into a signal on the event-loop thread.
// The handler only writes a byte to a socket pair; everything else happens
// when the loop reads it. One watcher per process.
class SignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit SignalWatcher(QObject* parent = nullptr);
    ~SignalWatcher() override;

signals:
    void terminateRequested(int signalNumber);

private:
    void readPending();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace zolt::svcmgr
