#include "web/CallsPage.h"

#include "calldata/RecentCalls.h"
#include "calldata/mdlCalls.h"
#include "common/CallRecord.h"
#include "common/ContactsFile.h"
#include "common/RecordFile.h"
#include "web/PageFrame.h"

#include <QElapsedTimer>

#include <algorithm>

namespace zolt::web {

namespace {

// Builds whose durations make the usual one.
constexpr std::size_t kBuildsKept = 5;

const QByteArray kNewerCalls =
    "<p align=\"center\"><font face=\"Arial\" size=\"2\" color=\"#800000\">Newer calls are being added to "
    "this list: ask for the page again in a moment to see them.</font></p>\r\n";

// head with the notice of newer calls under the links bar (or at the top of
// the body).
QByteArray withNewerCallsNotice(const QByteArray& head) {
    static const QByteArray links = Links().toUtf8();
    static const QByteArray body = "<body>\r\n";
    QByteArray changed = head;
    if (const qsizetype at = changed.indexOf(links); at >= 0)
        return changed.insert(at + links.size(), kNewerCalls);
    if (const qsizetype at = changed.indexOf(body); at >= 0)
        return changed.insert(at + body.size(), kNewerCalls);
    return changed.prepend(kNewerCalls);
}

} // namespace

std::optional<KeptPage> buildCallsPage(const QString& appFolder, const QByteArray& footer, long limit,
                                       const std::atomic_bool* cancel) {
    // Each file is stamped before it is read: a change made during the build
    // shows as a changed stamp afterwards. A file changed a moment ago is
    // read once its stamp has settled, so the page is trusted as it is built.
    constexpr auto settle = Stamps::Settle::Wait;
    Stamps stamps;
    if (const auto listPath = lastListPath(appFolder))
        stamps.add(*listPath, settle);
    if (const auto contactsPath = contacts::contactsFilePath(appFolder))
        stamps.add(*contactsPath, settle);
    const auto calls = mdlCalls::RecentCalls::readNow(
        limit, [&stamps](const QString& recordFile) { stamps.add(recordFile, settle); });
    QStringList dropped;
    auto page = writeKeptPage(
        appFolder,
        [&](KeptPageWriter& writer) {
            dropped.clear();
            writer.append(TopPage() + Links() + QStringLiteral("\r\n"));
            return LastCalls(writer, *calls, kNowMark, dropped, cancel);
        },
        stamps, footer);
    if (page)
        mdlCalls::DropLastLines(dropped);
    return page;
}

CallsPage::CallsPage(QString appFolder, QByteArray footer, QObject* parent)
    : QObject(parent), appFolder_(std::move(appFolder)), footer_(std::move(footer)), changes_(this),
      worker_(this) {
    clock_.start();
    oldPageTimer_.setSingleShot(true);
    connect(&oldPageTimer_, &QTimer::timeout, this, &CallsPage::serveWaiters);
}

bool CallsPage::current() {
    return page_ && pageLimit_ == listLimit() && page_->stamps.unchanged(round_);
}

long CallsPage::listLimit() {
    if (round_ == 0 || limitRound_ != round_) {
        limit_ = mdlCalls::LastListLimit();
        limitRound_ = round_;
    }
    return limit_;
}

void CallsPage::get(Ready ready) {
    if (current()) {
        ready(page_);
        return;
    }
    const quint64 build = buildAfterNow();
    waiters_.push_back({build, std::move(ready), page_ ? clock_.elapsed() + freshWaitMs() : -1, false});
    scheduleOldPages();
}

void CallsPage::remove(const DeleteLink& link, std::function<void(bool removed)> done, Ready ready) {
    // Deletes have a thread of their own, so one that names no entry is
    // answered without waiting behind a long build.
    changes_.run([this, appFolder = appFolder_, link, done = std::move(done),
                  ready = std::move(ready)](const std::atomic_bool&, const PageWorker::Post& post) {
        const bool removed = deleteNamedEntry(appFolder, link);
        post([this, removed, done, ready] {
            done(removed);
            if (!removed) {
                // The list is as it was: the page of any request will do.
                get(ready);
                return;
            }
            // Every delete done by now is shown by the same build.
            waiters_.push_back({buildAfterNow(), ready, -1, true});
        });
    });
}

quint64 CallsPage::buildAfterNow() {
    // A build under way may have read the files before the change that made
    // this request's page out of date: the next one to start will do.
    if (queued_ > finished_)
        return queued_ + 1;
    return startBuild();
}

quint64 CallsPage::startBuild() {
    const quint64 build = ++queued_;
    worker_.run([this, appFolder = appFolder_, footer = footer_, build,
                 limit = listLimit()](const std::atomic_bool& cancel, const PageWorker::Post& post) {
        // Only the files and the build's own values are touched here; the
        // result goes back through post.
        QElapsedTimer took;
        took.start();
        auto page = buildCallsPage(appFolder, footer, limit, &cancel);
        if (!page)
            return;
        Page shared = std::make_shared<const KeptPage>(std::move(*page));
        post([this, build, shared, limit, ms = took.elapsed()] { built(build, shared, limit, ms); });
    });
    return build;
}

void CallsPage::built(quint64 build, Page page, long limit, qint64 tookMs) {
    finished_ = build;
    page_ = std::move(page);
    pageLimit_ = limit;
    buildMs_.push_back(tookMs);
    if (buildMs_.size() > kBuildsKept)
        buildMs_.erase(buildMs_.begin());
    serveWaiters();
}

qint64 CallsPage::freshWaitMs() const {
    if (buildMs_.empty())
        return kFreshWaitMaxMs;
    std::vector<qint64> sorted = buildMs_;
    std::sort(sorted.begin(), sorted.end());
    return std::clamp(2 * sorted[sorted.size() / 2], kFreshWaitMinMs, kFreshWaitMaxMs);
}

CallsPage::Page CallsPage::olderPage() {
    if (!olderPage_ || olderOf_ != page_) {
        auto older = std::make_shared<KeptPage>(*page_);
        older->head = withNewerCallsNotice(older->head);
        olderPage_ = std::move(older);
        olderOf_ = page_;
    }
    return olderPage_;
}

void CallsPage::serveWaiters() {
    const qint64 now = clock_.elapsed();
    const bool fresh = current();
    std::vector<Ready> serve;
    std::vector<Ready> serveOlder;
    for (auto it = waiters_.begin(); it != waiters_.end();) {
        if (page_ && (it->build <= finished_ || (!it->afterDelete && fresh))) {
            serve.push_back(std::move(it->ready));
            it = waiters_.erase(it);
        } else if (page_ && !it->afterDelete && it->oldPageFromMs >= 0 && now >= it->oldPageFromMs) {
            // The build it waited for goes on, for the requests after it.
            wanted_ = std::max(wanted_, it->build);
            serveOlder.push_back(std::move(it->ready));
            it = waiters_.erase(it);
        } else {
            ++it;
        }
    }
    quint64 needed = wanted_;
    for (const Waiter& waiter : waiters_)
        needed = std::max(needed, waiter.build);
    if (needed > queued_ && queued_ == finished_)
        startBuild();
    scheduleOldPages();
    const Page page = page_;
    for (const Ready& ready : serve)
        ready(page);
    if (!serveOlder.empty()) {
        const Page older = olderPage();
        for (const Ready& ready : serveOlder)
            ready(older);
    }
}

void CallsPage::scheduleOldPages() {
    qint64 earliest = -1;
    for (const Waiter& waiter : waiters_) {
        if (waiter.oldPageFromMs >= 0 && (earliest < 0 || waiter.oldPageFromMs < earliest))
            earliest = waiter.oldPageFromMs;
    }
    if (earliest < 0)
        oldPageTimer_.stop();
    else
        oldPageTimer_.start(int(std::max<qint64>(0, earliest - clock_.elapsed())));
}

} // namespace zolt::web
