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

KeptPage keepPage(const QString& folder, const QString& html, Stamps stamps, const QByteArray& footer) {
    KeptPage page;
    page.stamps = std::move(stamps);
    const QStringView view(html);
    const qsizetype at = view.indexOf(kNowMark);
    page.showsTime = at >= 0;
    page.head = (at < 0 ? view : view.left(at)).toUtf8();
    QByteArray tail = at < 0 ? QByteArray() : view.mid(at + kNowMark.size()).toUtf8();
    tail += footer;
    page.footer = footer.size();
    page.tail = std::make_shared<const KeptBytes>(std::move(tail), folder);
    return page;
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
