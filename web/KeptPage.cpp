#include "web/KeptPage.h"

#include "web/PageFrame.h"

#include <QFile>

#include <sys/stat.h>
#include <time.h>

namespace zolt::web {

namespace {

constexpr qint64 kSecondNs = 1'000'000'000;
// Past the clock tick that stamps a write, on file systems that keep
// nanoseconds; those that keep whole seconds get two.
constexpr qint64 kSettleNs = 100'000'000;
constexpr qint64 kSettleCoarseNs = 2 * kSecondNs;

qint64 realtimeNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * kSecondNs + ts.tv_nsec;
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

Stamps::Stamps() : startNs_(realtimeNs()) {}

void Stamps::add(const QString& path) {
    files_.append({path, FileStamp::of(path)});
}

bool Stamps::unchanged() const {
    for (const auto& [path, stamp] : files_) {
        if (stamp.exists) {
            const qint64 latest = std::max(stamp.modifiedNs, stamp.changedNs);
            const bool coarse = stamp.modifiedNs % kSecondNs == 0 && stamp.changedNs % kSecondNs == 0;
            if (startNs_ - latest < (coarse ? kSettleCoarseNs : kSettleNs))
                return false;
        }
        if (!(FileStamp::of(path) == stamp))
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
