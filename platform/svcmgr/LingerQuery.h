#pragma once

#include "platform/svcmgr/Lingering.h"

#include <QObject>

namespace zolt::svcmgr {

class BackgroundRun;
struct ProgramRun;

// Lingering of the user running this program, asked in the background: the
// event loop goes on while loginctl answers, and a loginctl that stalls is
// given up after the bound (the switch then reads Unknown). One question at
// a time.
class LingerQuery : public QObject {
    Q_OBJECT
public:
    explicit LingerQuery(QObject* parent = nullptr);

    bool isRunning() const;
    // Asks once; false (and nothing asked) while a question is open.
    bool start(int timeoutMs = 10000);

signals:
    // error: why it reads Unknown (empty otherwise).
    void finished(zolt::svcmgr::Linger linger, const QString& error);

private:
    void answered(const ProgramRun& run);

    BackgroundRun* run_ = nullptr;
};

} // namespace zolt::svcmgr
