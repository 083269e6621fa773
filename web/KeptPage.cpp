#include "web/KeptPage.h"

#include "web/PageFrame.h"

#include <QFile>

#include <chrono>
#include <sys/stat.h>
#include <thread>
#include <time.h>

namespace zolt::web {

namespace {

constexpr qint64 kSecondNs = 1'000'000'000;
// File systems that keep whole seconds (or two) settle that much later.
constexpr qint64 kSettleCoarseNs = 2 * kSecondNs;
// How long a stamp waits for its tick to pass before it is left unsettled
// (a file stamped with a time ahead of this machine's clock).
constexpr auto kSettleWaitLimit = std::chrono::milliseconds(50);

// The clock the kernel stamps file writes with: a later write bears this
// time or a later one.
qint64 tickNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &ts);
    return qint64(ts.tv_sec) * kSecondNs + ts.tv_nsec;
}

// Whether a change after tick (read before stamp was taken) must change
// the stamp. Every change sets the change time, whatever the modification
// time is set to.
bool settled(const FileStamp& stamp, qint64 tick) {
    if (!stamp.exists)
        return true;
    const bool coarse = stamp.modifiedNs % kSecondNs == 0 && stamp.changedNs % kSecondNs == 0;
    return coarse ? tick - stamp.changedNs >= kSettleCoarseNs : tick > stamp.changedNs;
}

} // namespace

KeptPageWriter::KeptPageWriter(const QString& folder, KeptBytesWriter::Into into) : tail_(folder, into) {}

void KeptPageWriter::append(const QString& html) {
    if (showsTime_) {
        tail_.append(html.toUtf8());
        return;
    }
    head_ += html;
    const qsizetype at = head_.indexOf(kNowMark);
    if (at < 0)
        return;
    showsTime_ = true;
    tail_.append(QStringView(head_).mid(at + kNowMark.size()).toUtf8());
    head_.truncate(at);
}

void KeptPageWriter::appendUtf8(QByteArrayView html) {
    if (showsTime_)
        tail_.append(html);
    else
        append(QString::fromUtf8(html));
}

std::optional<KeptPage> KeptPageWriter::finish(Stamps stamps, const QByteArray& footer) {
    tail_.append(footer);
    KeptPage page;
    page.tail = tail_.finish();
    if (!page.tail)
        return std::nullopt;
    page.head = head_.toUtf8();
    page.showsTime = showsTime_;
    page.footer = footer.size();
    page.stamps = std::move(stamps);
    return page;
}

std::optional<KeptPage> writeKeptPage(const QString& folder,
                                      const std::function<bool(KeptPageWriter&)>& write, const Stamps& stamps,
                                      const QByteArray& footer) {
    using Into = KeptBytesWriter::Into;
    for (const Into into : {Into::FolderFile, Into::MemoryFile, Into::Memory}) {
        if (into == Into::FolderFile && folder.isEmpty())
            continue;
        KeptPageWriter writer(folder, into);
        if (!write(writer))
            return std::nullopt;
        if (auto page = writer.finish(stamps, footer))
            return page;
    }
    return std::nullopt; // memory always takes the page
}

KeptPage keepPage(const QString& folder, const QString& html, Stamps stamps, const QByteArray& footer) {
    auto page = writeKeptPage(
        folder,
        [&](KeptPageWriter& writer) {
            writer.append(html);
            return true;
        },
        stamps, footer);
    return std::move(*page);
}

FileStamp FileStamp::of(const QString& path) {
    FileStamp stamp;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * kSecondNs + st.st_mtim.tv_nsec;
    stamp.changedNs = qint64(st.st_ctim.tv_sec) * kSecondNs + st.st_ctim.tv_nsec;
    return stamp;
}

void Stamps::add(const QString& path, Settle settle) {
    const auto giveUp = std::chrono::steady_clock::now() + kSettleWaitLimit;
    for (;;) {
        const qint64 tick = tickNs();
        Entry entry{path, FileStamp::of(path), false};
        entry.settled = settled(entry.stamp, tick);
        if (entry.settled || settle == Settle::Now || std::chrono::steady_clock::now() >= giveUp) {
            files_.append(std::move(entry));
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool Stamps::unchanged() const {
    for (const Entry& entry : files_) {
        if (!entry.settled || !(FileStamp::of(entry.path) == entry.stamp))
            return false;
    }
    return true;
}

bool Stamps::unchanged(quint64 round) const {
    if (round != 0 && unchangedInRound_ == round)
        return true;
    if (!unchanged())
        return false;
    unchangedInRound_ = round;
    return true;
}

} // namespace zolt::web
