#pragma once

#include <QIcon>
#include <QList>

namespace zolt::desktop {

// The calls lists' pictures (imgCallType), in the order the rows and headers
// index them: the main calls list, the search results and the call details.
struct CallTypeImage {
    enum Index : int {
        LengthHeader = 0,      // header of column 3 (message length)
        FlagHeader = 1,        // header of column 2
        EmergencyHeader = 2,   // header of column 1
        Flag = 3,              // the call is flagged
        Emergency = 4,         // the call is marked emergency; also the contact card's mark
        SortDescending = 5,    // header clicked last, sorted descending
        SortAscending = 6,     // header clicked last, sorted ascending
        MessageUnread = 7,     // voice message (call type "2"), unread
        MessageRead = 8,       // voice message (call type "2"), read
        RecordedIncoming = 9,  // recorded incoming call (type "3")
        RecordedOutgoing = 10, // recorded outgoing call (type "4")
        Count = 11
    };
};

QList<QIcon> callTypeImages();

// The contacts list's grid pictures (imgContactList).
struct ContactListImage {
    enum Index : int {
        Emergency = 0,       // the contact is marked emergency
        Picture = 1,         // the contact has a picture
        SortDescending = 2,  // header arrow after a descending sort
        SortAscending = 3,   // header arrow after an ascending sort
        EmergencyHeader = 4, // header of the emergency column
        PictureHeader = 5,   // header of the picture column
        Count = 6
    };
};

QList<QIcon> contactListImages();

} // namespace zolt::desktop
