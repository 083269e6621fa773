#pragma once

#include <QIcon>
#include <QList>

namespace zolt::desktop {

// The message players' buttons: the main window's player toolbar (imgPlayer,
// drawn at 40 pixels) and the call details player (imgCmbPlayer).
struct PlayerImage {
    enum Index : int { Play = 0, Stop = 1, Count = 2 };
};

QList<QIcon> playerImages();

// The preview toolbars beside the greeting and sound lists
// (imgCmbPlayerGRTN for greetings; imgCmbPlayerINC and imgCmbPlayerDIS for
// sounds). Add makes a new greeting, or adds a sound file.
struct PreviewImage {
    enum Index : int { Play = 0, Stop = 1, Add = 2, Delete = 3, Count = 4 };
};

QList<QIcon> greetingPreviewImages();
QList<QIcon> soundPreviewImages();

// The call controller's buttons (its 32-pixel imgPlayer).
struct CallControlImage {
    enum Index : int {
        RecordCall = 0,       // record the call (a button that stays pressed)
        AnsweringMachine = 1, // let the answering machine take the call now
        DropCall = 2,         // answer and hang up at once
        DoNothing = 3,        // leave the call unanswered
        EndCall = 4,          // end the connected call
        Count = 5
    };
};

QList<QIcon> callControlImages();

} // namespace zolt::desktop
