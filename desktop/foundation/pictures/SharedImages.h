#pragma once

#include <QIcon>
#include <QList>

namespace zolt::desktop {

// The desktop's shared set of small pictures (trlImageList2): the calls-list
// toolbar, the status bar's panels, every menu, the call details toolbar, the
// contact card's and the remote-access dialog's tabs. The windows address
// them by number, so this order is fixed.
struct SharedImage {
    enum Index : int {
        MarkUnread = 0,
        MarkRead = 1,
        CallDetails = 2,
        Notes = 3, // the contact card's notes tab; the update check
        Delete = 4,
        SaveToComputer = 5,
        MoveToFolder = 6,
        Next = 7,
        Previous = 8,
        Contact = 9,
        CallEvents = 10,
        WebOn = 11, // status panel 2, web server on; remote-access web tab
        Settings = 12,
        Search = 13,
        AnsweringMode = 14,
        OpenLine = 15,
        CloseLine = 16,
        Dial = 17,
        Forwarding = 18,
        PhoneAccessOn = 19, // status panel 1, access by telephone on; remote-access phone tab
        NewFolder = 20,
        FolderProperties = 21,
        DeleteFolder = 22,
        Help = 23,
        ProductPage = 24,
        Stop = 25,  // not indexed by any window yet
        Pause = 26, // not indexed by any window yet
        Play = 27,
        MailOn = 28, // status panel 3, forwarding by mail on
        MailOff = 29,
        PhoneAccessOff = 30,
        WebOff = 31,
        WebJournal = 32,
        Count = 33
    };
};

QList<QIcon> sharedImages();

} // namespace zolt::desktop
