#pragma once

#include <QIcon>
#include <QList>

namespace zolt::desktop {

// The main window's main toolbar (its 24-pixel trlImageList1). The line
// button shows LineOpen or LineClosed as the service reports the line.
struct MainToolImage {
    enum Index : int {
        LineOpen = 0,
        LineClosed = 1,
        AnsweringMode = 2,
        CallEvents = 3,
        Forwarding = 4,
        RemoteAccess = 5,
        Contacts = 6,
        Settings = 7,
        Journal = 8,
        Search = 9,
        Count = 10
    };
};

QList<QIcon> mainToolbarImages();

// The contacts list's toolbar (its own 24-pixel trlImageList1).
struct ContactToolImage {
    enum Index : int { Delete = 0, Edit = 1, New = 2, Count = 3 };
};

QList<QIcon> contactToolbarImages();

} // namespace zolt::desktop
