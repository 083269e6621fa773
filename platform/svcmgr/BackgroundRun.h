#pragma once

#include "platform/svcmgr/UserServiceControl.h"

#include <QObject>
#include <QStringList>

class QProcess;
class QTimer;

namespace zolt::svcmgr {

// One run of a program in the background: the event loop goes on while it
// answers, and a program that stalls is given up after the bound (killed and
// reaped later, never waited for). One run at a time.
class BackgroundRun : public QObject {
    Q_OBJECT
public:
    explicit BackgroundRun(QObject* parent = nullptr);
    ~BackgroundRun() override;

    bool isRunning() const;
    // Starts once; false (and nothing started) while a run is open.
    // stalledText: what a run given up at the bound says in its err.
    bool start(const QString& program, const QStringList& arguments, int timeoutMs,
               const QString& stalledText);

signals:
    // A run that failed to start or was given up has started false and its
    // reason in err.
    void finished(const zolt::svcmgr::ProgramRun& run);

private:
    void processFinished();
    void giveUp(const QString& why);

    QProcess* process_ = nullptr;
    QTimer* bound_ = nullptr;
    QString stalledText_;
};

} // namespace zolt::svcmgr
