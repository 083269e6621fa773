#pragma once

#include <QString>
#include <QTemporaryDir>

namespace zolt::test {

// A fresh installation folder in a temporary directory, made from resources/.
// ZOLT_HOME points at it for this process and the programs it starts, until
// the object goes away.
class TempInstall {
public:
    TempInstall();
    ~TempInstall();

    QString path() const { return dir_.path(); }
    QString file(const QString& relative) const { return path() + QLatin1Char('/') + relative; }
    bool ok() const { return dir_.isValid(); }

    QByteArray read(const QString& relative) const;
    // The journal files named *suffix, joined in name order: by default the
    // system journal.
    QByteArray journal(const QString& suffix = QStringLiteral("_Sys.txt")) const;
    void write(const QString& relative, const QByteArray& bytes) const;

private:
    QTemporaryDir dir_;
    QByteArray previousHome_;
};

bool copyTree(const QString& from, const QString& to);

} // namespace zolt::test
