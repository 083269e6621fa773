/*
 * Reads, writes and parses the modem command script, and turns the modem's characters into
 * replies. Loading turns CR LF and lone CR into LF and drops the final break. Saving turns breaks
 * back into CR LF and adds one, so text without lone CRs that fits the single-byte code loads back
 * as it was saved. Commands picks the lines to send, and ModemReplyReader gathers characters up to
 * CR and judges each reply.
 */
#include "desktop/settings/ATScenario.h"

#include "common/Cp1252.h"
#include "common/FolderKeys.h"
#include "desktop/foundation/DesktopGlobals.h"

#include <QFile>
#include <QSaveFile>

namespace zolt::desktop {

namespace ATScenario {

QString scenarioPath() {
    // The service finds the script whatever the letter case of its name.
    const QString folder = globals().gsAppFolder;
    // When no file matches, the plain name in the folder is returned, where LoadScenario can
    // create it.
    return findFileNoCase(folder, kFileName).value_or(folder + QLatin1Char('/') + kFileName);
}

std::optional<QString> LoadScenario(const QString& path) {
    QFile file(path);
    if (!file.exists()) {
        // A reader that finds no script makes an empty one.
        QFile create(path);
        if (!create.open(QIODevice::WriteOnly))
            return std::nullopt;
        create.close();
    }
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QString text = fromCp1252(file.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Pairs are replaced before lone CRs, so CR LF becomes one break, not two.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.isEmpty())
        return std::nullopt;
    // Every line counts as ended, the last one too.
    if (!text.endsWith(QLatin1Char('\n')))
        text.append(QLatin1Char('\n'));
    // One empty line is no script: "CR LF" is all it holds.
    if (text.size() <= 1)
        return std::nullopt;
    // Drops the final break: "AT\nATZ\n" becomes "AT\nATZ".
    text.chop(1);
    return text;
}

bool SaveScenario(const QString& text, const QString& path) {
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    // This last CR LF ends the final line, and LoadScenario strips it again.
    lines.append(QLatin1String("\r\n"));
    // QSaveFile replaces the target only on commit, so a failed write leaves the old script in
    // place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(toCp1252(lines));
    return file.commit();
}

QStringList Commands(const QString& text) {
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList commands;
    for (const QString& line : lines.split(QLatin1Char('\n'))) {
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('\'')))
            commands << line;
    }
    return commands;
}

} // namespace ATScenario

bool ModemReplyReader::feed(QChar c) {
    // The character after DLE is dropped whatever it is, even a CR, so that CR does not end the
    // reply.
    if (skip_) {
        skip_ = false;
        return false;
    }
    if (c.unicode() == kDLE) {
        skip_ = true;
        return false;
    }
    if (c.unicode() != kCR) {
        reply_.append(c);
        return false;
    }
    const QString reply = reply_;
    reply_.clear();
    return answersCommand(reply);
}

bool ModemReplyReader::answersCommand(const QString& reply) {
    if (reply.isEmpty())
        return false;
    // mid(1, 4) takes up to four characters after the first: "\nOK" gives "OK" and passes, "\nOK
    // 1" gives "OK 1" and fails, and "\nERROR" gives "ERRO" and passes.
    const QString head = reply.mid(1, 4);
    return head == QLatin1String("OK") || head == QLatin1String("ERRO");
}

} // namespace zolt::desktop
