#pragma once

#include "platform/shell/ShellTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace zolt::shell {

// The desktop program in the desktop's application menu: a freedesktop
// desktop entry "<data>/applications/zoltp.desktop" with the program's icon
// in the user's icon theme ("<data>/icons/hicolor/<N>x<N>/apps/zoltp.png"),
// where <data> is $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share. Its TryExec names the program, so a desktop hides the
// entry of a program that is gone.
inline const QString kMenuEntryName = QStringLiteral("zoltp");

QString applicationsDirectory();
QString menuEntryPath();
// The icon file of one size.
QString menuIconPath(int size);

// One picture of the icon: its size in pixels (square) and its PNG bytes.
struct MenuIcon {
    int size = 0;
    QByteArray png;
};

// Writes the entry of the installation in installationFolder (replacing one
// that exists) and the icon's pictures. The menu starts programPath
// (absolute): directly when it lies in installationFolder, else through
// /usr/bin/env with ZOLT_HOME naming the folder. TryExec names programPath
// either way, so the entry hides once that program is gone.
Result writeMenuEntry(const QString& installationFolder, const QString& programPath,
                      const QList<MenuIcon>& icons);
// Removes the entry and the icon's pictures when the entry is the one of the
// installation in installationFolder (another installation's stays); what
// is missing is no error.
Result removeMenuEntry(const QString& installationFolder);

} // namespace zolt::shell
