// A greeting the service cannot play: callers hear the fallback until the
// owner replaces or chooses one, so the mark stays where greetings are chosen
// and in the tray's tooltip, long after the balloon is gone.

#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/GreetingFault.h"
#include "desktop/foundation/frmSysTray.h"
#include "desktop/foundation/neighbours/AnsweringSettings.h"
#include "desktop/foundation/pictures/StatusImages.h"
#include "desktop/mainwindow/frmMain.h"

#include "ui_frmMain.h"

#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemWatcher>

namespace zolt::desktop {

namespace {

const QString kGreetingNotice = QStringLiteral("GreetingFault");

// What tells a replaced file from the one the service failed on.
QByteArray fileState(const QString& file) {
    const QFileInfo info(file);
    if (!info.exists())
        return QByteArrayLiteral("gone");
    return QByteArray::number(info.size()) + ' ' +
           QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + ' ' +
           QByteArray::number(info.metadataChangeTime().toMSecsSinceEpoch());
}

} // namespace

bool frmMain::ShowGreetingFault(const QString& file, const QString& notice, const QString& heard) {
    Q_UNUSED(notice);
    const QFileInfo info(file);
    // Still marked as it is: the owner knows, and is not told at every call.
    if (!file.isEmpty() && !greetingFault_.name.isEmpty() && greetingFault_.file == info.absoluteFilePath() &&
        greetingFault_.seen == fileState(file) && greetingFault_.heard == heard)
        return false;
    clearGreetingFault();
    if (file.isEmpty())
        return false;
    greetingFault_ = {info.absoluteFilePath(), info.completeBaseName(), fileState(file), heard};
    // The file itself, and its folder for a file that is gone or is
    // replaced by a rename.
    QStringList watched{info.absolutePath()};
    if (info.exists())
        watched << greetingFault_.file;
    greetingWatch_->addPaths(watched);
    markGreetingFault();
    return true;
}

void frmMain::markGreetingFault() {
    if (greetingFault_.name.isEmpty())
        return;
    const QString text = GreetingFaultText(greetingFault_.file, greetingFault_.heard);
    QComboBox* list = ui_->cmbGreets;
    for (int i = 0; i < list->count(); ++i) {
        const bool faulty = list->itemText(i).compare(greetingFault_.name, Qt::CaseInsensitive) == 0;
        list->setItemIcon(i, faulty ? faultMark() : QIcon());
        list->setItemData(i, faulty ? QVariant(text) : QVariant(), Qt::ToolTipRole);
    }
    list->setToolTip(text);
    neighbour<AnsweringSettings>().MarkGreeting(greetingFault_.name, text);
    if (tray_)
        tray_->setStandingNotice(kGreetingNotice, text);
}

void frmMain::clearGreetingFault() {
    if (greetingFault_.name.isEmpty())
        return;
    greetingFault_ = {};
    if (const QStringList watched = greetingWatch_->files() + greetingWatch_->directories();
        !watched.isEmpty())
        greetingWatch_->removePaths(watched);
    QComboBox* list = ui_->cmbGreets;
    for (int i = 0; i < list->count(); ++i) {
        list->setItemIcon(i, QIcon());
        list->setItemData(i, QVariant(), Qt::ToolTipRole);
    }
    list->setToolTip(QString());
    neighbour<AnsweringSettings>().MarkGreeting(QString(), QString());
    if (tray_)
        tray_->setStandingNotice(kGreetingNotice, QString());
}

// Replaced (written anew, renamed over, or put back): the service tries it
// again at the next call and says so if it still fails.
void frmMain::greetingFileTouched() {
    if (greetingFault_.name.isEmpty())
        return;
    if (fileState(greetingFault_.file) != greetingFault_.seen)
        clearGreetingFault();
    else if (QFileInfo::exists(greetingFault_.file) && !greetingWatch_->files().contains(greetingFault_.file))
        greetingWatch_->addPath(greetingFault_.file);
}

} // namespace zolt::desktop
