#pragma once

#include "platform/svcmgr/ServiceUnit.h"
#include "platform/svcmgr/UserServiceControl.h"

#include <QObject>

namespace zolt::svcmgr {

class BackgroundRun;

// The user service manager's status of a unit, asked in the background: the
// event loop goes on while systemctl answers, and a manager that stalls is
// given up after the bound (the status then reads as not readable). One
// question at a time.
class UnitStatusQuery : public QObject {
    Q_OBJECT
public:
    explicit UnitStatusQuery(QString unitName = kServiceUnitName, QObject* parent = nullptr);

    bool isRunning() const;
    // Asks once; false (and nothing asked) while a question is open.
    bool start(int timeoutMs = 10000);

signals:
    void finished(const zolt::svcmgr::UnitStatus& status);

private:
    QString unit_;
    BackgroundRun* run_ = nullptr;
};

} // namespace zolt::svcmgr
