#include "platform/svcmgr/ServiceUnit.h"

namespace zolt::svcmgr {

namespace {

// Unit files take C-style escapes in quoted words; "%" starts a specifier.
QString quoted(const QString& text) {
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

QString specifiersEscaped(QString text) { return text.replace(QLatin1Char('%'), QStringLiteral("%%")); }

QString oneLine(QString text) {
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

QString serviceUnitText(const QString& installationFolder, const QString& description) {
    const QString program = installationFolder + QStringLiteral("/zoltsvc");
    return QStringLiteral("[Unit]\n"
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

} // namespace zolt::svcmgr
