/*
 * Holds back settings writes that cannot reach the database yet, because another connection holds
 * the lock or the disk is full, in kept_, and replays them later in one transaction. writeOrKeep
 * first replays what is already kept, then tries the new write with a bounded lock wait and
 * appends it to kept_ when the lock or the disk refuses it. A timer calls writeKept until kept_ is
 * empty. The owner's choices can also go into a shared choices file, guarded by HeldChoices.
 * followChoices and takeChoices load that file again whenever its head changes. keptFor and
 * overlayKept make kept writes visible to reads before they are stored.
 */
#include "platform/settings/SettingsStore.h"

#include "platform/settings/StoreSql.h"

#include <QTimer>

#include <algorithm>
#include <optional>

namespace zolt::settings {

using namespace sql;

namespace {

// Kept writes are tried again this often, each try waiting this long for the lock.
constexpr int kKeptRetryMs = 250;
// Timer retries and keepChoicesIn wait at most this long, so a retry blocks the caller only
// briefly.
constexpr int kKeptRetryWaitMs = 20;

} // namespace

// Nests by counting: only the outermost holder takes the file lock, and inner ones only raise
// choicesLocked_. Without a choices file no lock is taken, but the count still rises, so
// tellFollowedChoices still waits until the last holder leaves.
SettingsStore::HeldChoices::HeldChoices(SettingsStore& store) : store_(store) {
    // Held once: a second lock of this process's own would wait for itself.
    if (store_.choices_ && store_.choicesLocked_ == 0)
        lock_.emplace(*store_.choices_);
    ++store_.choicesLocked_;
}

SettingsStore::HeldChoices::~HeldChoices() {
    // Empty for every holder but the outermost, so only the outermost holder lets the file go.
    lock_.reset();
    --store_.choicesLocked_;
}

void SettingsStore::keepWritesWhileLocked(int waitMs) {
    // Afterwards keepWaitMs_ is at least 0, which makes setValue and deleteValue take the
    // writeOrKeep path, where a Busy write is kept. A wait of 0 fails the lock at once; -5 becomes
    // 0.
    keepWaitMs_ = std::max(0, waitMs);
}

void SettingsStore::setKeptWritesNotice(std::function<void(bool, const QString&)> notice) {
    // Called with true and a message when kept choices begin, and with false when they have been
    // written.
    keptNotice_ = std::move(notice);
}

// Done also means kept; NoRoom and Busy that are not kept come back as Failed. On a full store the
// write is kept only when keepWhileFull_ is set. When earlier kept writes cannot be replayed
// first, the new one queues behind them instead of overtaking them.
SettingsStore::Outcome SettingsStore::writeOrKeep(const KeptWrite& write) {
    // Kept changes go first, so the order of the writes holds.
    settle(true);
    bool full = readOnlyFull_;
    // A negative keepWaitMs_ means no keeping and the normal wait; keepWaitMs_ = 0 tries the lock
    // once without waiting.
    const int lockWait = keepWaitMs_ < 0 ? kBusyWaitMs : keepWaitMs_;
    // kept_.empty() short-circuits the replay; otherwise every earlier write must land first, or
    // this one is not tried.
    if (!full && (kept_.empty() || writeKept(lockWait))) {
        sqlite3_busy_timeout(db_, lockWait);
        const Outcome outcome = write.remove
                                    ? removeValue(write.hive, write.path, write.name)
                                    : writeValue(write.hive, write.path, write.name, write.type, write.data);
        // Restored so that later statements wait the usual time again.
        sqlite3_busy_timeout(db_, kBusyWaitMs);
        full = outcome == Outcome::NoRoom;
        // Example: Busy with keepWaitMs_ = -1 is not kept and returns Failed; NoRoom with
        // keepWhileFull_ set is kept and returns Done.
        const bool keep = (outcome == Outcome::Busy && keepWaitMs_ >= 0) || (full && keepWhileFull_);
        if (!keep)
            return outcome == Outcome::NoRoom || outcome == Outcome::Busy ? Outcome::Failed : outcome;
    } else if (full && !keepWhileFull_) {
        return Outcome::Failed;
    }
    // Counted before the push, and only over the owner's writes, so the notice fires for the first
    // of the owner's writes.
    const bool first = keptChoiceCount() == 0;
    if (kept_.empty())
        keptForFull_ = full;
    kept_.push_back(write);
    KeptWrite& made = kept_.back();
    made.owners = !ProgramWrites::active();
    made.fromFile = false;
    // Only the owner's writes, and only while recording or OwnersChoice::active(), are meant for
    // the shared choices file.
    made.toFile = made.owners && (recordChoices_ || OwnersChoice::active());
    ++keptSoFar_;
    lastKeptRecorded_ = false;
    // The next cached read must overlay this write.
    dropCachedValues();
    // The file is written only for a queue kept because the disk is full.
    if (keptForFull_ && made.toFile)
        saveChoices();
    retryKept();
    // The owner hears of the first choice of theirs kept; the program's own
    // writes are no choice of the owner's.
    if (first && kept_.back().owners && keptNotice_) {
        // The change is named as path and value name joined by a backslash, for example "A\B" and
        // "X" give "A\B\X".
        const QString change = write.path + QLatin1Char('\\') + write.name;
        keptNotice_(true, full
                              ? QStringLiteral("The disk holding the settings database is full; the change "
                                               "of %1 and any after it are kept and written once it has room")
                                    .arg(change)
                              : QStringLiteral("The settings database is locked by another program; the "
                                               "change of %1 and any after it are kept and written once it "
                                               "is free")
                                    .arg(change));
    }
    return Outcome::Done;
}

int SettingsStore::keptChoiceCount() const {
    // The program's own kept writes do not count.
    return int(std::count_if(kept_.cbegin(), kept_.cend(), [](const KeptWrite& w) { return w.owners; }));
}

void SettingsStore::retryKept() {
    // Made once and owned by the store through keptRetry_, so the captured this never outlives it.
    // Each tick is a short replay.
    if (!keptRetry_) {
        keptRetry_ = std::make_unique<QTimer>();
        keptRetry_->setInterval(kKeptRetryMs);
        QObject::connect(keptRetry_.get(), &QTimer::timeout, [this] { writeKept(kKeptRetryWaitMs); });
    }
    if (!keptRetry_->isActive())
        keptRetry_->start();
}

// Returns how many choices from the file are still kept after one replay attempt: 0 when the file
// held none or they were written at once.
int SettingsStore::keepChoicesIn(const QString& file, bool record) {
    choices_.emplace(file);
    recordChoices_ = record;
    choices_->prepare();
    choicesBytes_ = choices_->current();
    std::vector<KeptWrite> found = KeptChoicesFile::parse(choicesBytes_);
    if (found.empty())
        return 0;
    const int count = int(found.size());
    // Choices reach the file only while a full-disk queue exists (see writeOrKeep), so a queue
    // that starts from them is a full-disk one.
    if (kept_.empty())
        keptForFull_ = true;
    // Made before anything this run keeps.
    kept_.insert(kept_.begin(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    keptSoFar_ += quint64(count);
    dropCachedValues();
    if (writeKept(kKeptRetryWaitMs))
        return 0;
    retryKept();
    return count;
}

// Writes the file under the lock and tells the notice only after the lock is let go, because the
// notice may write settings.
void SettingsStore::saveChoices() {
    if (!choices_)
        return;
    {
        const HeldChoices lock(*this);
        // What the other program kept meanwhile goes first: this choice is the later one.
        followChoices();
        // Keeps kept_ order. The program's own writes are neither fromFile nor toFile and stay out
        // of the file.
        std::vector<KeptWrite> held;
        for (const KeptWrite& w : kept_) {
            if (w.fromFile || w.toFile)
                held.push_back(w);
        }
        if (choices_->write(held, &choicesBytes_)) {
            // Once stored, the entries count as the file's own, so a later takeChoices replaces
            // them rather than doubling them.
            for (KeptWrite& w : kept_) {
                if (w.toFile) {
                    w.toFile = false;
                    w.fromFile = true;
                }
            }
            lastKeptRecorded_ = true;
        } else {
            // Read back so the head comparison in followChoices matches the file as it is.
            choicesBytes_ = choices_->current();
        }
    }
    tellFollowedChoices();
}

void SettingsStore::followChoices() {
    // A read batch looked as it began.
    if (!choices_ || batch_)
        return;
    // Only a change to the file's head makes it be read whole. choicesBytes_ is the copy last
    // seen.
    if (choices_->head() != choicesBytes_.left(KeptChoicesFile::kHeadSize))
        takeChoices(choices_->current());
    tellFollowedChoices();
}

// Replaces every entry that came from the file with the file's current contents, placed first
// because they were made earlier. Local entries not yet saved stay after them.
void SettingsStore::takeChoices(const QByteArray& bytes) {
    std::vector<KeptWrite> found = KeptChoicesFile::parse(bytes);
    // Caught while the other program writes it: looked at again next time.
    if (found.empty() && bytes.startsWith("ZKC"))
        return;
    choicesBytes_ = bytes;
    const int before = keptChoiceCount();
    const auto fromFile = [](const KeptWrite& w) { return w.fromFile; };
    kept_.erase(std::remove_if(kept_.begin(), kept_.end(), fromFile), kept_.end());
    // Choices found in the file come from a full-disk queue, so a queue that starts from them is
    // marked that way.
    if (kept_.empty() && !found.empty())
        keptForFull_ = true;
    kept_.insert(kept_.begin(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    dropCachedValues();
    if (!kept_.empty())
        retryKept();
    const int after = keptChoiceCount();
    // A notice is due only when kept choices appear or vanish: 0 to 3 sets true, 2 to 0 sets
    // false, 1 to 2 leaves it unset.
    if ((before == 0) != (after == 0))
        followedNotice_ = after > 0;
}

void SettingsStore::tellFollowedChoices() {
    // Told once the file is let go: the notice may well write settings.
    if (!followedNotice_ || choicesLocked_ > 0)
        return;
    // Cleared as it is read, so each change is told once.
    const bool kept = *std::exchange(followedNotice_, std::nullopt);
    if (keptNotice_)
        keptNotice_(kept, kept ? QStringLiteral("The disk holding the settings database is full; %1 "
                                                "choice(s) the other program kept count from now on")
                                     .arg(keptChoiceCount())
                               : QStringLiteral("The choices kept on the full disk were written by the "
                                                "other program"));
}

// Returns true when nothing is left kept, whether written here or by the other connection, and
// false while writes stay kept. The timer keeps running after false.
bool SettingsStore::writeKept(int waitMs) {
    qsizetype count = 0;
    const std::optional<bool> early = [&]() -> std::optional<bool> {
        // The other program writes the same choices only after this one, or
        // finds them written.
        const HeldChoices lock(*this);
        followChoices();
        if (kept_.empty())
            return true;
        if (!db_)
            return false;
        // A write transaction cannot start inside the open read transaction.
        endReadBatch();
        // Read as they stand on a full disk: written once the disk has room.
        settle(false);
        if (readOnlyFull_)
            return false;
        sqlite3_busy_timeout(db_, std::max(0, waitMs));
        // The write lock is taken up front and every kept write goes in one transaction, so either
        // all of them are stored or none is.
        bool written = exec("BEGIN IMMEDIATE");
        if (written) {
            for (const KeptWrite& w : kept_) {
                const Outcome outcome = w.remove ? removeValue(w.hive, w.path, w.name)
                                                 : writeValue(w.hive, w.path, w.name, w.type, w.data);
                // A key deleted meanwhile takes nothing; that is no reason to keep the rest.
                if (outcome == Outcome::Busy || outcome == Outcome::NoRoom || outcome == Outcome::Failed) {
                    written = false;
                    break;
                }
            }
            written = written && exec("COMMIT");
            // Rolls back any partial replay, so kept_ still holds everything for the next try.
            if (!written)
                exec("ROLLBACK");
        }
        sqlite3_busy_timeout(db_, kBusyWaitMs);
        if (!written)
            return false;
        // Counted before the clear, for the notice.
        count = qsizetype(kept_.size());
        kept_.clear();
        dropCachedValues();
        // Stored now: the file holds no choice any more; made whole where
        // the disk lacked the room.
        if (choices_) {
            // Emptied only when it still holds choices, which saves a write on a disk that has
            // just regained room.
            if (!KeptChoicesFile::parse(choicesBytes_).empty())
                choices_->write({}, &choicesBytes_);
            if (choices_->prepare())
                choicesBytes_ = choices_->current();
        }
        return std::nullopt;
    }();
    tellFollowedChoices();
    if (early) {
        // Nothing left, written here or by the other program.
        if (*early && keptRetry_)
            keptRetry_->stop();
        return *early;
    }
    // Written here: the retries stop and the notice names the count, for example "3 kept change(s)
    // written".
    if (keptRetry_)
        keptRetry_->stop();
    if (keptNotice_)
        keptNotice_(false, (keptForFull_ ? QStringLiteral("The disk holding the settings database has room "
                                                          "again; %1 kept change(s) written")
                                         : QStringLiteral("The settings database is free again; %1 kept "
                                                          "change(s) written"))
                               .arg(count));
    return true;
}

// Searches from the newest entry, so the last kept write for a name decides. The path is
// normalized before it is compared with sameName.
const KeptWrite* SettingsStore::keptFor(long hive, const QString& path, const QString& name) const {
    if (kept_.empty())
        return nullptr;
    const QString key = normalizeKeyPath(path);
    for (auto it = kept_.crbegin(); it != kept_.crend(); ++it) {
        if (it->hive == hive && sameName(it->path, key) && sameName(it->name, name))
            return &*it;
    }
    return nullptr;
}

// Applies kept writes oldest first, so a later one overrides an earlier one. A removal deletes the
// entry, a set replaces it in place and keeps its position, and a new name is appended.
void SettingsStore::overlayKept(long hive, const QString& path,
                                QList<std::pair<QString, StoredValue>>* values) const {
    if (kept_.empty())
        return;
    const QString key = normalizeKeyPath(path);
    for (const KeptWrite& w : kept_) {
        if (w.hive != hive || !sameName(w.path, key))
            continue;
        const auto found = std::find_if(values->begin(), values->end(),
                                        [&](const auto& value) { return sameName(value.first, w.name); });
        if (w.remove) {
            if (found != values->end())
                values->erase(found);
        } else if (found != values->end()) {
            found->second = StoredValue{w.type, w.data};
        } else {
            values->append({w.name, StoredValue{w.type, w.data}});
        }
    }
}

} // namespace zolt::settings
