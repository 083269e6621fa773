#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

namespace zolt::test {

// A stand-in for the desktop's link opener: an "xdg-open" first in PATH for
// as long as the object lives. It notes every link it is given and then
// exits with the status set, or, told to hang, runs until release() or the
// object's end.
class StandInOpener {
public:
    StandInOpener();
    ~StandInOpener();
    StandInOpener(const StandInOpener&) = delete;
    StandInOpener& operator=(const StandInOpener&) = delete;

    void exitWith(int status);
    void hang();
    void release();
    // The links handed to it, in order.
    QStringList links() const;

private:
    QTemporaryDir dir_;
    QByteArray oldPath_;
};

} // namespace zolt::test
