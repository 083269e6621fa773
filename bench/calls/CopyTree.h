#pragma once

#include <QString>

namespace zolt::bench {

// Copies the folder from (its files and subfolders) into to, made as needed:
// a bench's installation made from resources/. False when anything failed.
bool copyTree(const QString& from, const QString& to);

} // namespace zolt::bench
