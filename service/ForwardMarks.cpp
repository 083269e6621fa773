/*
 * Records which forwarding steps of a call are done by appending one letter per step (M for Mail,
 * P otherwise) to a mark file, in the day folder's copy first and the store folder's when that
 * fails; queries read both copies. Prepared encodes both paths beforehand so that its make uses
 * only system calls.
 */
#include "service/ForwardMarks.h"

#include "common/AppFolder.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace zolt::service::ForwardMarks {

namespace {

char letter(Step step) {
    return step == Step::Mail ? 'M' : 'P';
}

QString storeFolder() {
    return appFolder() + QStringLiteral("/Data/");
}

bool append(const char* path, char c) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Success needs the one byte to be written and fsynced; the descriptor is closed either way.
    const bool ok = ::write(fd, &c, 1) == 1 && ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool holds(const QString& path, char c) {
    QFile file(path);
    // Only the first 64 bytes are searched.
    return file.open(QIODevice::ReadOnly) && file.read(64).contains(c);
}

} // namespace

QString fileName(const QString& messageFile) {
    return QLatin1Char('.') + messageFile + QStringLiteral(".sent");
}

bool done(const QString& dayFolder, const QString& messageFile, Step step) {
    return holds(dayFolder + fileName(messageFile), letter(step)) ||
           holds(storeFolder() + fileName(messageFile), letter(step));
}

bool any(const QString& dayFolder, const QString& messageFile) {
    return QFileInfo(dayFolder + fileName(messageFile)).size() > 0 ||
           QFileInfo(storeFolder() + fileName(messageFile)).size() > 0;
}

bool mark(const QString& dayFolder, const QString& messageFile, Step step) {
    return Prepared(dayFolder, messageFile, step).make();
}

Prepared::Prepared(const QString& dayFolder, const QString& messageFile, Step step)
    : day_(QFile::encodeName(dayFolder + fileName(messageFile))),
      store_(QFile::encodeName(storeFolder() + fileName(messageFile))), letter_(letter(step)) {}

bool Prepared::make() const {
    // The store copy is written only when the day copy took nothing, so done and any check both
    // copies.
    return append(day_.constData(), letter_) || append(store_.constData(), letter_);
}

void forget(const QString& dayFolder, const QString& messageFile) {
    // Both copies go, and a missing one is not reported.
    QFile::remove(dayFolder + fileName(messageFile));
    QFile::remove(storeFolder() + fileName(messageFile));
}

} // namespace zolt::service::ForwardMarks
