/*
 * Implements the text table's bounded reads and writes, the shared globals' setup and its switch
 * between real and test dialogs. Also holds the file-wide pointer to the installed globals and its
 * scoped installer. globals(), setGlobals and ScopedGlobals all read and write that one pointer,
 * and gsTextTable() and gbRTL() go through globals().
 */
#include "desktop/foundation/DesktopGlobals.h"

#include "common/AppFolder.h"
#include "desktop/foundation/DialogAnswers.h"

namespace zolt::desktop {

QString TextTable::operator()(long n) const {
    if (n < 0 || n >= static_cast<long>(entries_.size()))
        return QString();
    return entries_.at(n);
}

// The first write past the current end grows the table to all 5001 entries at once, so later
// writes only assign.
void TextTable::set(long n, const QString& text) {
    if (n < 0 || n > kLast)
        return;
    if (n >= static_cast<long>(entries_.size()))
        resize();
    entries_[n] = text;
}

void TextTable::resize() {
    while (entries_.size() <= kLast)
        entries_.append(QString());
}

DesktopGlobals::DesktopGlobals(QString appFolder)
    : gsAppFolder(appFolder.isEmpty() ? zolt::appFolder() : std::move(appFolder)),
      realDialogs_(std::make_unique<RealDialogs>()) {
    // Leaves gsTransLines at 1001 entries, one for each number from 0 to 1000.
    while (gsTransLines.size() <= TextTable::kFileLines)
        gsTransLines.append(QString());
}

DesktopGlobals::~DesktopGlobals() = default;

DialogAnswers& DesktopGlobals::dialogs() {
    return answers_ ? *answers_ : *realDialogs_;
}

void DesktopGlobals::setDialogAnswers(DialogAnswers* answers) {
    answers_ = answers;
}

namespace {

DesktopGlobals* installed = nullptr;

} // namespace

DesktopGlobals& globals() {
    if (installed)
        return *installed;
    // Built on the first call made while nothing is installed, then kept for the rest of the
    // program.
    static DesktopGlobals fallback;
    return fallback;
}

void setGlobals(DesktopGlobals* instance) {
    installed = instance;
}

// The destructor puts the previous pointer back, so nested installations unwind in reverse order.
ScopedGlobals::ScopedGlobals(DesktopGlobals& instance) : previous_(installed) {
    installed = &instance;
}

ScopedGlobals::~ScopedGlobals() {
    installed = previous_;
}

QString gsTextTable(long n) {
    return globals().gsTextTable(n);
}

bool gbRTL() {
    return globals().gbRTL;
}

} // namespace zolt::desktop
