#include "web/CallsPage.h"

#include "common/CallRecord.h"
#include "common/ContactsFile.h"
#include "common/RecordFile.h"
#include "web/PageFrame.h"

#include <QSet>

#include <algorithm>

namespace zolt::web {

std::optional<KeptPage> buildCallsPage(const QString& appFolder, const QByteArray& footer,
                                       const std::atomic_bool* cancel) {
    // Stamped before anything is read: a change made during the build shows
    // as a changed stamp afterwards.
    Stamps stamps;
    const auto listPath = lastListPath(appFolder);
    if (listPath)
        stamps.add(*listPath);
    if (const auto contactsPath = contacts::contactsFilePath(appFolder))
        stamps.add(*contactsPath);
    const QStringList lines =
        listPath ? splitLastLines(records::readTextFile(*listPath).value_or(QByteArray())) : QStringList();
    QSet<QString> folders;
    for (const QString& line : lines) {
        const LastEntry entry = parseLastLine(line);
        if (entry.recordNumber <= 0 || folders.contains(entry.folderKey))
            continue;
        folders.insert(entry.folderKey);
        if (const auto recordPath = recordFilePath(appFolder, entry.folderKey))
            stamps.add(*recordPath);
    }
    QString html = TopPage() + Links() + QStringLiteral("\r\n");
    if (!LastCalls(html, lines, kNowMark, cancel))
        return std::nullopt;
    return keepPage(appFolder, html, std::move(stamps), footer);
}

CallsPage::CallsPage(QString appFolder, QByteArray footer, QObject* parent)
    : QObject(parent), appFolder_(std::move(appFolder)), footer_(std::move(footer)), worker_(this) {
    clock_.start();
    oldPageTimer_.setSingleShot(true);
    connect(&oldPageTimer_, &QTimer::timeout, this, &CallsPage::serveWaiters);
}

void CallsPage::get(Ready ready) {
    if (page_ && page_->stamps.unchanged(round_)) {
        ready(page_);
        return;
    }
    const quint64 build = buildAfterNow();
    if (page_ && lastBuildMs_ > kFreshWaitMs) {
        ready(page_);
        return;
    }
    waiters_.push_back({build, std::move(ready), page_ ? clock_.elapsed() + kFreshWaitMs : -1, false});
    scheduleOldPages();
}

void CallsPage::remove(const DeleteLink& link, std::function<void(bool removed)> done, Ready ready) {
    const quint64 build =
        startBuild([appFolder = appFolder_, link, done = std::move(done)](const PageWorker::Post& post) {
            const bool removed = deleteNamedEntry(appFolder, link);
            post([done, removed] { done(removed); });
        });
    waiters_.push_back({build, std::move(ready), -1, true});
}

quint64 CallsPage::buildAfterNow() {
    // A build under way may have read the files before the change that made
    // this request's page out of date: the next one to start will do.
    if (queued_ > finished_)
        return queued_ + 1;
    return startBuild();
}

quint64 CallsPage::startBuild(std::function<void(const PageWorker::Post&)> before) {
    const quint64 build = ++queued_;
    worker_.run([this, appFolder = appFolder_, footer = footer_, build,
                 before = std::move(before)](const std::atomic_bool& cancel, const PageWorker::Post& post) {
        // Only the files and the build's own values are touched here; the
        // result goes back through post.
        if (before)
            before(post);
        QElapsedTimer took;
        took.start();
        auto page = buildCallsPage(appFolder, footer, &cancel);
        if (!page)
            return;
        Page shared = std::make_shared<const KeptPage>(std::move(*page));
        post([this, build, shared, ms = took.elapsed()] { built(build, shared, ms); });
    });
    return build;
}

void CallsPage::built(quint64 build, Page page, qint64 tookMs) {
    finished_ = build;
    page_ = std::move(page);
    lastBuildMs_ = tookMs;
    serveWaiters();
}

void CallsPage::serveWaiters() {
    const qint64 now = clock_.elapsed();
    const bool fresh = page_ && page_->stamps.unchanged(round_);
    std::vector<Ready> serve;
    quint64 needed = 0;
    for (auto it = waiters_.begin(); it != waiters_.end();) {
        const bool ready =
            page_ && (it->build <= finished_ ||
                      (!it->afterDelete && (fresh || (it->oldPageFromMs >= 0 && now >= it->oldPageFromMs))));
        if (ready) {
            serve.push_back(std::move(it->ready));
            it = waiters_.erase(it);
        } else {
            needed = std::max(needed, it->build);
            ++it;
        }
    }
    if (needed > queued_ && queued_ == finished_)
        startBuild();
    scheduleOldPages();
    const Page page = page_;
    for (const Ready& ready : serve)
        ready(page);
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
