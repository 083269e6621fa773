#include "service/UnwrittenCalls.h"

#include "calldata/RecentCalls.h"
#include "common/AppFolder.h"
#include "service/PendingMessages.h"
#include "service/SpaceReserve.h"
#include "service/mdlLog.h"

namespace zolt::service {

UnwrittenCalls::UnwrittenCalls(QObject* parent) : QObject(parent) {
    tmrRetry.setInterval(kRetryMs);
    connect(&tmrRetry, &QTimer::timeout, this, &UnwrittenCalls::tmrRetry_Timer);
}

void UnwrittenCalls::add(Call call) {
    calls_.push_back(std::move(call));
    tmrRetry.start();
}

void UnwrittenCalls::watch() {
    if (!tmrRetry.isActive())
        tmrRetry.start();
}

void UnwrittenCalls::tmrRetry_Timer() {
    // The owner may have removed a journal that filled the disk: its space
    // comes back only once no file of it is held.
    mdlLog::LetGoOfRemovedJournals();
    retry();
    if (calls_.empty() && !SpaceReserve::isShort())
        tmrRetry.stop();
}

void UnwrittenCalls::retry() {
    const QString app = appFolder();
    if (!calls_.empty()) {
        const long limit = mdlCalls::LastListLimit();
        std::vector<Call> waiting;
        const size_t before = calls_.size();
        for (Call& call : calls_) {
            if (!PendingMessages::enterKept(call.record, call.folderKey, call.listed, limit)) {
                waiting.push_back(std::move(call));
                continue;
            }
            PendingMessages::forget(call.dayFolder, call.messageFile);
            mdlLog::WriteSysLog(
                QStringLiteral("Entered the call of ") + call.record.CallerName.text() +
                    QStringLiteral(" (") + call.record.CallerNumber.text() + QStringLiteral(") on ") +
                    call.record.CallDate.text() + QStringLiteral(" at ") + call.record.CallTime.text() +
                    QStringLiteral(" in ") + call.folderKey + QStringLiteral(" now that the disk takes it"),
                0, QStringLiteral("UnwrittenCalls"));
        }
        calls_ = std::move(waiting);
        if (calls_.size() < before)
            emit entered();
    }
    // The reserve is set aside again only once no call waits: those need
    // every block the disk frees.
    if (calls_.empty() && SpaceReserve::isShort())
        SpaceReserve::keep(app);
}

} // namespace zolt::service
