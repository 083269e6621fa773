#pragma once

#include <QString>
#include <QStringList>

namespace zolt::mdlTrans {

// Reads lines 1 to 20 of the translation file into entries 1 to 20 of texts
// (resized to 21). 0 when twenty lines were read, else an error number; the
// lines read so far stay.
long LoadServiceTexts(const QString& path, QStringList& texts);

} // namespace zolt::mdlTrans
