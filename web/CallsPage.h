#pragma once

#include "web/KeptPage.h"
#include "web/LastCallsPage.h"
#include "web/PageWorker.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zolt::web {

// The recent-calls page, kept between requests and built on a worker thread
// from the files as they are when the build begins; the service's thread
// (where the line's audio runs too) never builds it and never waits on the
// list's lock. A finished build replaces the kept page whole, so a page
// handed out is always a complete one.
//
// A request that finds the kept page out of date waits for the build that
// follows the change, as long as a build usually takes (twice the median of
// the last few, within kFreshWaitMinMs..kFreshWaitMaxMs): a change shows at
// the next request on a list that builds in that time. A longer build (a
// very long list on a busy machine, the list held locked by another
// program) leaves the request, once that wait is over, the previous
// complete page saying that newer calls are being added; the build goes
// on, and the requests after it get its page.
class CallsPage : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kFreshWaitMinMs = 500;
    static constexpr qint64 kFreshWaitMaxMs = 1000;

    using Page = std::shared_ptr<const KeptPage>;
    using Ready = std::function<void(const Page&)>;

    // footer ends the page on the calls route, not after a delete.
    CallsPage(QString appFolder, QByteArray footer, QObject* parent = nullptr);

    // Hands ready the page for a request arriving now: at once, or later on
    // this object's thread.
    void get(Ready ready);
    // Removes the entry the link names (done learns whether one was), then
    // hands ready a page built after that; where it named none, the page of
    // any request. Deletes done while a build runs share the next one.
    void remove(const DeleteLink& link, std::function<void(bool removed)> done, Ready ready);
    // The round of the server's events that looks at the files (see Stamps).
    void setRound(quint64 round) { round_ = round; }

private:
    struct Waiter {
        quint64 build = 0; // served by this build or a later one
        Ready ready;
        // Before this time on clock_, only a page of that build will do; from
        // then on the kept page. Never: a page after a delete.
        qint64 oldPageFromMs = -1;
        bool afterDelete = false;
    };

    // Queues a build; its number.
    quint64 startBuild();
    quint64 buildAfterNow();
    void built(quint64 build, Page page, long limit, qint64 tookMs);
    // How long a request waits for a build before it gets the kept page.
    qint64 freshWaitMs() const;
    // The kept page saying that newer calls are being added.
    Page olderPage();
    // The kept page shows the files and the list's length as they are now.
    bool current();
    // How many lines the list keeps, read once per round: the settings are
    // read on this thread only.
    long listLimit();
    void serveWaiters();
    void scheduleOldPages();

    QString appFolder_;
    QByteArray footer_;
    Page page_;
    long pageLimit_ = 0; // the list's length page_ was built for
    long limit_ = 0;
    std::optional<quint64> limitRound_;
    quint64 queued_ = 0;          // builds handed to the worker
    quint64 finished_ = 0;        // of those, the last one done
    quint64 wanted_ = 0;          // a build a request was served the older page for
    std::vector<qint64> buildMs_; // the last builds' durations, oldest first
    Page olderPage_;
    Page olderOf_; // the kept page olderPage_ was made from
    quint64 round_ = 0;
    std::vector<Waiter> waiters_;
    QElapsedTimer clock_;
    QTimer oldPageTimer_;
    // Last, so they are dropped first: no result arrives once the rest is
    // gone. Deletes run on changes_, builds on worker_.
    PageWorker changes_;
    PageWorker worker_;
};

// Builds the recent-calls page of the list's first limit lines (as far as
// the list keeps lines), framed by the page head and links bar, with the
// mark of the request time in its title bar and footer after it, and drops
// the lines that name no call from the list; nullopt when cancelled.
std::optional<KeptPage> buildCallsPage(const QString& appFolder, const QByteArray& footer, long limit,
                                       const std::atomic_bool* cancel = nullptr);

} // namespace zolt::web
