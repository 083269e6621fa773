#pragma once

#include "common/CallRecord.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

namespace zolt::service {

// Calls whose record or recent-calls line the disk did not take at their
// end (a full disk, a day folder that takes no file). Each is kept pending on
// disk, so the next start enters it at the latest; while the service runs it
// is tried again every few seconds and entered as soon as the disk takes it,
// never twice. The space reserve is set aside again once the disk has room.
class UnwrittenCalls : public QObject {
    Q_OBJECT
public:
    struct Call {
        CallRecord record;
        QString folderKey;
        bool listed = true;
        // Its pending file's day folder (native, ends in "/") and message file name.
        QString dayFolder;
        QString messageFile;
    };

    explicit UnwrittenCalls(QObject* parent = nullptr);

    // Keeps the call to be tried again; the first failure's journal line is the caller's.
    void add(Call call);
    // Tries every waiting call once now.
    void retry();
    // Tries again at its rate until the reserve is whole again.
    void watch();
    int count() const { return int(calls_.size()); }
    // Time between tries.
    static constexpr int kRetryMs = 3000;

    // Tried again at this rate while calls wait or the reserve is short.
    QTimer tmrRetry;

signals:
    // Calls were entered: lists of the recent calls are out of date.
    void entered();

private:
    void tmrRetry_Timer();

    std::vector<Call> calls_;
};

} // namespace zolt::service
