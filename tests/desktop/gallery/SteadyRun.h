#pragma once

#include <QString>

namespace zolt::desktop::gallery {

// The moment every gallery run draws: a frozen clock, so dates relative to
// today and the status line's clock come out the same in every run.
void pinClock();

// The sample installation under one fixed name in every run, so windows that
// show its path draw the same pixels: a link kFixedInstallPath pointing at
// the temporary installation. Galleries started together take turns on a
// lock held while the link stands.
class FixedInstallPath {
public:
    explicit FixedInstallPath(const QString& target);
    ~FixedInstallPath();
    FixedInstallPath(const FixedInstallPath&) = delete;
    FixedInstallPath& operator=(const FixedInstallPath&) = delete;

    // The fixed name, or the target itself when no link could be made.
    QString path() const { return path_; }

private:
    int lock_ = -1;
    QString target_;
    QString path_;
};

} // namespace zolt::desktop::gallery
