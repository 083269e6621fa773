/*
 * Puts a shell script named xdg-open in a temporary folder at the front of PATH while the object
 * lives. Each run appends its first argument to the folder's links file, then reads the mode file.
 * A number there is its exit status; "hang" makes it poll every 50 ms until the hold file is gone,
 * then exit 0. exitWith(), hang() and release() only rewrite or remove these files, so they act on
 * the next run, and release() also on a hanging one.
 */
#include "tests/support/StandInOpener.h"

#include <QFile>

namespace zolt::test {

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

} // namespace

StandInOpener::StandInOpener() : oldPath_(qgetenv("PATH")) {
    const QByteArray dir = QFile::encodeName(dir_.path());
    const QString script = dir_.filePath(QStringLiteral("xdg-open"));
    writeFile(script, "#!/bin/sh\n"
                      "printf '%s\\n' \"$1\" >> '" +
                          dir +
                          "/links'\n"
                          "mode=$(cat '" +
                          dir +
                          "/mode')\n"
                          "if [ \"$mode\" = hang ]; then\n"
                          "  while [ -e '" +
                          dir +
                          "/hold' ]; do sleep 0.05; done\n"
                          "  exit 0\n"
                          "fi\n"
                          "exit \"$mode\"\n");
    // Without the execute bit a PATH lookup would pass the script by.
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The first run succeeds unless a test sets otherwise.
    exitWith(0);
    qputenv("PATH", dir + ":" + oldPath_);
}

StandInOpener::~StandInOpener() {
    // A hanging script is released before the folder it polls is removed with the object.
    release();
    qputenv("PATH", oldPath_);
}

void StandInOpener::exitWith(int status) {
    writeFile(dir_.filePath(QStringLiteral("mode")), QByteArray::number(status));
}

void StandInOpener::hang() {
    // hold is made before mode says hang, so a script that reads hang always finds hold there.
    writeFile(dir_.filePath(QStringLiteral("hold")), "");
    writeFile(dir_.filePath(QStringLiteral("mode")), "hang");
}

void StandInOpener::release() {
    QFile::remove(dir_.filePath(QStringLiteral("hold")));
}

QStringList StandInOpener::links() const {
    QFile file(dir_.filePath(QStringLiteral("links")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // SkipEmptyParts drops the empty piece after the last newline, and an empty link given to the
    // script as well.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace zolt::test
