#pragma once

#include <QString>

namespace zolt::desktop::gallery {

// Fills a fresh installation folder with a few calls (today, yesterday and
// a saved folder), contacts and journal lines, so windows show real rows.
void fillSampleInstall(const QString& appFolder);

} // namespace zolt::desktop::gallery
