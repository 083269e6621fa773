#include "web/KeptBytes.h"

#include "common/RecordFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace zolt::web {

namespace {

// Bytes written out in pieces of this size.
constexpr qsizetype kWriteFrom = 1024 * 1024;

// A file without a name in folder, which can never be given one (O_EXCL);
// invalid when one cannot be made.
UniqueFd unnamedFile(const QString& folder) {
    return UniqueFd(
        ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_EXCL | O_RDWR | O_CLOEXEC, 0600));
}

UniqueFd memoryFile() {
    return UniqueFd(::memfd_create("zolt-page", MFD_CLOEXEC | MFD_ALLOW_SEALING));
}

// Replies read a memory file while others may still be sending it: it never
// changes.
bool seal(int fd) {
    return ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0;
}

} // namespace

KeptBytes::KeptBytes(QByteArray bytes, const QString& folder) : size_(bytes.size()) {
    if (bytes.size() >= kInFileFrom) {
        if (!folder.isEmpty())
            fd_ = unnamedFile(folder);
        if (!fd_.valid() || !records::writeFull(fd_.get(), bytes.constData(), bytes.size(), 0)) {
            fd_ = memoryFile();
            if (fd_.valid() &&
                !(records::writeFull(fd_.get(), bytes.constData(), bytes.size(), 0) && seal(fd_.get())))
                fd_.reset();
        }
    }
    if (!fd_.valid())
        bytes_ = std::move(bytes);
}

KeptBytes::KeptBytes(UniqueFd fd, qint64 size) : fd_(std::move(fd)), size_(size) {}

KeptBytes::~KeptBytes() {
    if (fd_.valid() && size_ >= kCloseAsideFrom)
        std::thread([fd = fd_.release()] { ::close(fd); }).detach();
}

KeptBytesWriter::KeptBytesWriter(QString folder, Into into) : folder_(std::move(folder)), into_(into) {}

void KeptBytesWriter::append(QByteArrayView bytes) {
    if (failed_)
        return;
    // A long piece goes to the file as it is, without a copy.
    if (into_ != Into::Memory && bytes.size() >= kWriteFrom) {
        flush();
        write(bytes);
        return;
    }
    pending_.append(bytes);
    if (into_ != Into::Memory && pending_.size() >= kWriteFrom)
        flush();
}

void KeptBytesWriter::flush() {
    write(pending_);
    pending_.resize(0);
}

void KeptBytesWriter::write(QByteArrayView bytes) {
    if (failed_ || bytes.isEmpty())
        return;
    if (!fd_.valid())
        fd_ = into_ == Into::FolderFile ? unnamedFile(folder_) : memoryFile();
    if (!fd_.valid() || !records::writeFull(fd_.get(), bytes.data(), bytes.size(), written_)) {
        failed_ = true;
        fd_.reset();
        pending_ = QByteArray();
        return;
    }
    written_ += bytes.size();
}

std::shared_ptr<const KeptBytes> KeptBytesWriter::finish() {
    if (failed_)
        return nullptr;
    if (into_ == Into::Memory || (!fd_.valid() && pending_.size() < KeptBytes::kInFileFrom))
        return std::make_shared<const KeptBytes>(std::move(pending_), QString());
    flush();
    if (failed_ || (into_ == Into::MemoryFile && !seal(fd_.get())))
        return nullptr;
    return std::make_shared<const KeptBytes>(std::move(fd_), written_);
}

} // namespace zolt::web
