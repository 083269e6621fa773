/*
 * Keeps built pages and puts the current time into each reply. The recent-calls page comes from
 * CallsPage through callbacks. Journal pages sit in a most-recently-used list of up to eight,
 * keyed by lower-cased name and place, and each stays valid while its file stamps are unchanged
 * for the current round. The options page is kept while the stored values equal the ones it shows.
 * withTime joins a page's head, the time text and its tail into the reply.
 */
#include "web/PageCache.h"

#include "web/CallsPage.h"
#include "web/JournalPage.h"
#include "web/PageFrame.h"

namespace zolt::web {

namespace {

constexpr int kKeptJournals = 8;
constexpr qint64 kNowRefreshMs = 100;

} // namespace

PageCache::PageCache(QString appFolder, QString appTitle)
    : appFolder_(std::move(appFolder)),
      calls_(std::make_unique<CallsPage>(appFolder_, BottomPage(appTitle).toUtf8())) {}

PageCache::~PageCache() = default;

void PageCache::calls(Ready ready) {
    calls_->get([this, ready = std::move(ready)](const CallsPage::Page& page) { ready(withTime(*page)); });
}

void PageCache::removeCall(const DeleteLink& link, std::function<void(bool removed)> done, Ready ready) {
    calls_->remove(link, std::move(done), [this, ready = std::move(ready)](const CallsPage::Page& page) {
        // The page after a removal is sent without its footer.
        ready(withTime(*page, false));
    });
}

HttpReply PageCache::journal(const QString& name, const JournalPlace& place) {
    // The page asked for last, looked up without making its key.
    if (!journals_.isEmpty()) {
        const KeptJournal& last = journals_.first();
        // With an empty name the place is ignored, so every place asked for without a file shares
        // one page.
        if (last.key.place == (name.isEmpty() ? JournalPlace() : place) &&
            last.key.name.compare(name, Qt::CaseInsensitive) == 0 && last.page.stamps.unchanged(round_))
            return withTime(last.page);
    }
    const JournalKey key{name.toLower(), name.isEmpty() ? JournalPlace() : place};
    for (qsizetype i = 0; i < journals_.size(); ++i) {
        if (!(journals_[i].key == key))
            continue;
        // A kept page whose folder or file changed is dropped here and built again below.
        if (journals_[i].page.stamps.unchanged(round_)) {
            journals_.move(i, 0);
            return withTime(journals_.first().page);
        }
        journals_.removeAt(i);
        break;
    }
    Stamps stamps;
    const QString folder = journalFolder(appFolder_);
    // Both the folder and the file are stamped, so a change to either one rebuilds the page.
    if (!folder.isEmpty())
        stamps.add(folder);
    if (!name.isEmpty()) {
        if (const auto path = journalFilePath(appFolder_, name))
            stamps.add(*path);
    }
    // The page is built with kNowMark where the time goes, so withTime can put in each request's
    // time.
    journals_.prepend({key, keepPage(appFolder_, TopPage() + Journal(appFolder_, name, key.place, kNowMark),
                                     std::move(stamps))});
    // The least recently used pages go once more than eight are kept.
    while (journals_.size() > kKeptJournals)
        journals_.removeLast();
    return withTime(journals_.first().page);
}

HttpReply PageCache::options(RegistryRoutines& reg, const QString& notice) {
    const AnsweringOptions values = readAnsweringOptions(reg);
    // A notice belongs to one request, so that page is built fresh and not kept.
    if (!notice.isEmpty())
        return withTime(
            keepPage(appFolder_, TopPage() + Links() + OptionsPage(values, kNowMark, notice), Stamps()));
    if (!options_ || !(values == optionsShown_)) {
        options_ = keepPage(appFolder_, TopPage() + Links() + OptionsPage(values, kNowMark), Stamps());
        optionsShown_ = values;
    }
    return withTime(*options_);
}

void PageCache::startRound() {
    // Advancing the round tells kept stamps to check their files again.
    calls_->setRound(++round_);
}

HttpReply PageCache::withTime(const KeptPage& page, bool footer) {
    HttpReply reply;
    reply.body.append(page.head);
    if (page.showsTime)
        reply.body.append(nowBytes());
    const KeptBytes& tail = *page.tail;
    // Without the footer the last page.footer bytes are left out: a 5000-byte tail with a 120-byte
    // footer sends 4880 bytes.
    const qint64 length = tail.size() - (footer ? 0 : page.footer);
    // A tail held in an open file is sent from that file by length instead of being copied into
    // the body.
    if (tail.fd() >= 0) {
        reply.kept = page.tail;
        reply.keptLength = length;
    } else if (length > 0) {
        reply.body.append(length == tail.size() ? tail.bytes() : tail.bytes().first(length));
    }
    return reply;
}

const QByteArray& PageCache::nowBytes() {
    // Reading the local time costs more than sending a small page; a tenth of
    // a second is less than the second the text shows.
    if (!nowRead_.isValid() || nowRead_.elapsed() >= kNowRefreshMs) {
        nowRead_.start();
        // The time text is escaped like any other inserted text.
        now_ = escapeHtml(nowText()).toUtf8();
    }
    return now_;
}

} // namespace zolt::web
