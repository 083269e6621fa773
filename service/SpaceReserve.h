#pragma once

#include <QString>

namespace zolt::service::SpaceReserve {

// A little disk space set aside in the call store ("\Data\.Reserve"), so
// that a call answered while the disk is full can still be kept pending
// until the disk takes its record again. It is given back a block at a time
// when a pending call needs it, and taken again once the disk has room.

// How much is set aside.
inline constexpr qint64 kSize = 128 * 1024;

// Sets the whole reserve aside (again); false when the disk has not the room.
bool keep(const QString& appFolder);
// Gives back one block of it; false when nothing is left to give.
bool release(const QString& appFolder);
// True while less than the whole reserve is set aside.
bool isShort();

} // namespace zolt::service::SpaceReserve
