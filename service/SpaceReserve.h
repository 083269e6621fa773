#pragma once

#include <QByteArray>
#include <QString>

namespace zolt::service::SpaceReserve {

// Files set aside in the call store ("\Data\.Reserve\"), each holding one
// block of the disk, so that a call that comes while the disk is full, or
// out of files, can still be kept pending until the disk takes its record
// again: one of them becomes the call's pending file. Beside them, one file
// is made for the next caller's message, holding the room of a message of
// ordinary length: it becomes the recording's file (on a copy-on-write disk
// it is given up as the recording grows), so that a message is answered only
// when its file can be made, and the room it was answered on stays its own.
// They are made again once the disk has room.

// How many calls it keeps.
inline constexpr int kCalls = 32;
// What each of its files holds: a pending call and more.
inline constexpr qint64 kFileSize = 4096;

// Sets the whole reserve aside (again); false when the disk has not the
// room for all of it (what it had room for is kept).
bool keep(const QString& appFolder);
// Gives back one block (and one file) of it, the message room once no call
// file is left; false when nothing is left to give.
bool release(const QString& appFolder);
// Moves one of its files to target, which must not exist: the file and its
// block become the target's. False when none is left or it cannot go there.
bool takeFile(const QString& appFolder, const QByteArray& target);
// How many of its files are left.
int filesLeft(const QString& appFolder);
// Whether the room of a message is held (or none is to be).
bool messageRoomKept(const QString& appFolder);
// True while less than the whole reserve is set aside.
bool isShort();

// Whether one more call can be kept: the reserve has a file left, or the
// disk of the call store takes files.
bool roomForACall(const QString& appFolder);

// The room a message needs that is recorded at bytesPerSecond for at most
// seconds, its header and last block included.
qint64 messageRoom(qint64 bytesPerSecond, double seconds);
// The room the reserve holds for a message from now on (0: none). A
// change leaves the reserve short until keep() has made it so.
void setMessageBytes(qint64 bytes);
qint64 messageBytes();
// Whether the file of the next message is made, with the room of bytes:
// made now when it is not (or none is to be). False when the disk cannot
// make it.
bool readyMessageFile(const QString& appFolder, qint64 bytes);
// Makes the file a caller's message is recorded into, under both its
// working name and its final one in the day folder, before the caller is
// answered: the room of the next message itself (elsewhere than on a
// copy-on-write disk), or an ordinary empty file beside it. 0, or with
// nothing made the errno of why not (ENOSPC where the day folder takes no
// further name on a full disk, or there is no room).
int holdMessageFile(const QString& appFolder, const QByteArray& working, const QByteArray& final);
// Whether the day folder takes the two names of a message now: 0, or why not.
int namesTaken(const QString& appFolder, const QString& dayFolder);
// A held file no message was recorded into goes back to the reserve.
void letGoOfHeldFile(const QString& appFolder, const QByteArray& working, const QByteArray& final);
// The recording begins: on a copy-on-write disk the room is given up as it
// grows (cutRoom with the bytes it holds, before each of its writes), so
// that no one else takes it meanwhile; true there.
bool giveRoomToRecording(const QString& appFolder);
void cutRoom(const QString& appFolder, qint64 recordedBytes);
// What is left of a room given up to a recording goes, once it has ended.
void endGivingUp(const QString& appFolder);
// Gives back to the disk what the message file at path holds past its end,
// once the message is kept.
void giveBackRoom(const QString& path);

} // namespace zolt::service::SpaceReserve
