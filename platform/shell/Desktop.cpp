#include "platform/shell/Desktop.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

namespace zolt::shell {

namespace {

bool haveDesktop() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

Result openDocument(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        return Result::failure(ErrorCode::FileMissing,
                               QStringLiteral("The file \"%1\" does not exist.").arg(path));
    }
    if (!haveDesktop()) {
        return Result::failure(
            ErrorCode::NoDesktop,
            QStringLiteral("\"%1\" cannot be opened without a desktop session.").arg(path));
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()))) {
        return Result::failure(ErrorCode::OpenFailed,
                               QStringLiteral("No program could open \"%1\".").arg(path));
    }
    return Result::success();
}

Result openLink(const QString& url) {
    const QUrl link(url.trimmed(), QUrl::StrictMode);
    if (url.trimmed().isEmpty() || !link.isValid() || link.isRelative()) {
        return Result::failure(ErrorCode::BadLink, QStringLiteral("\"%1\" is not a valid link.").arg(url));
    }
    if (!haveDesktop()) {
        return Result::failure(ErrorCode::NoDesktop,
                               QStringLiteral("\"%1\" cannot be opened without a desktop session.").arg(url));
    }
    if (!QDesktopServices::openUrl(link)) {
        return Result::failure(ErrorCode::OpenFailed,
                               QStringLiteral("No program could open \"%1\".").arg(url));
    }
    return Result::success();
}

} // namespace zolt::shell
