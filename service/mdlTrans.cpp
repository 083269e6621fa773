/*
 * Reads the service's twenty texts from a CP1252 file into a list indexed from 1.
 */
#include "service/mdlTrans.h"

#include "common/Cp1252.h"

#include <QFile>

namespace zolt::mdlTrans {

namespace {
constexpr long kFileNotFound = 53;
constexpr long kInputPastEnd = 62;
} // namespace

long LoadServiceTexts(const QString& path, QStringList& texts) {
    // Padding happens first, so the list has 21 entries even when the file cannot be opened. Entry
    // 0 is never written.
    while (texts.size() < 21)
        texts.append(QString());
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return kFileNotFound;
    for (int n = 1; n <= 20; ++n) {
        if (file.atEnd())
            return kInputPastEnd;
        QByteArray line = file.readLine();
        // Strips CR and LF, so both kinds of line ending give the same text.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        texts[n] = fromCp1252(line);
    }
    return 0;
}

} // namespace zolt::mdlTrans
