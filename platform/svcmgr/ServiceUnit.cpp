/*
 * Builds the text of the answering service's unit file and reads two things back from such a text:
 * whether it carries the lingering note, and the installation folder in its ZOLT_HOME assignment.
 * quoted() and unquoted() form a pair, so a folder written by serviceUnitText comes back unchanged
 * from unitInstallationFolder.
 */
#include "platform/svcmgr/ServiceUnit.h"

#include <QStringList>

namespace zolt::svcmgr {

namespace {

// Unit files take C-style escapes in quoted words; "%" starts a specifier.
QString quoted(const QString& text) {
    // Example: a"b%c becomes "a\"b%%c" with its surrounding quotes.
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            out += QLatin1Char('%');
        out += c;
    }
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// Used for WorkingDirectory, which is written without quotes, so only specifiers need escaping.
QString specifiersEscaped(QString text) {
    return text.replace(QLatin1Char('%'), QStringLiteral("%%"));
}

// Keeps the description on its Description= line so it cannot add lines or sections to the unit.
QString oneLine(QString text) {
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// Reads one word as quoted() writes it, from the start of text.
QString unquoted(const QString& text) {
    // An unquoted word is trimmed and only doubled percent signs are undone.
    if (!text.startsWith(QLatin1Char('"'))) {
        QString bare = text.trimmed();
        return bare.replace(QStringLiteral("%%"), QStringLiteral("%"));
    }
    QString out;
    // Reads up to the closing quote; a backslash takes the next character as it is and %% yields
    // one %, so "a\"b%%c" gives back a"b%c.
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"'))
            break;
        if (c == QLatin1Char('\\') && i + 1 < text.size())
            out += text.at(++i);
        else if (c == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('%'))
            out += text.at(++i);
        else
            out += c;
    }
    return out;
}

const QString kLingerNote =
    QStringLiteral("# Lingering was switched on for this service; its removal switches it off again.");

} // namespace

QString serviceUnitText(const QString& installationFolder, const QString& description,
                        bool lingerSwitchedOn) {
    const QString program = installationFolder + QStringLiteral("/zoltsvc");
    const QString note = lingerSwitchedOn ? kLingerNote + QLatin1Char('\n') : QString();
    // All four values are filled in by one arg() call, so a % in the description or the folder is
    // not taken for a later placeholder.
    return note + QStringLiteral("[Unit]\n"
                                 "Description=%1\n"
                                 "After=network.target sound.target\n"
                                 "\n"
                                 "[Service]\n"
                                 "Type=notify\n"
                                 "Environment=%2\n"
                                 "WorkingDirectory=%3\n"
                                 "ExecStart=%4\n"
                                 "KillSignal=SIGTERM\n"
                                 "TimeoutStopSec=10\n"
                                 "Restart=on-failure\n"
                                 "\n"
                                 "[Install]\n"
                                 "WantedBy=default.target\n")
                      .arg(oneLine(description), quoted(QStringLiteral("ZOLT_HOME=") + installationFolder),
                           specifiersEscaped(installationFolder), quoted(program));
}

bool unitSwitchedLingerOn(const QString& unitText) {
    // Matches the whole note line exactly, so an edited or indented note no longer counts.
    return unitText.split(QLatin1Char('\n')).contains(kLingerNote);
}

QString unitInstallationFolder(const QString& unitText) {
    static const QString key = QStringLiteral("ZOLT_HOME=");
    for (const QString& rawLine : unitText.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (!line.startsWith(QStringLiteral("Environment=")))
            continue;
        // 12 is the length of "Environment="; the first such line whose word starts with
        // ZOLT_HOME= gives the folder.
        const QString value = unquoted(line.mid(12));
        if (value.startsWith(key))
            return value.mid(key.size());
    }
    return QString();
}

} // namespace zolt::svcmgr
