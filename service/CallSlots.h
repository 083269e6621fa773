#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace zolt::service::CallSlots {

// Pending calls kept where no file of their own can be made: in the slots of
// one file set aside in the call store ("\Data\.Reserve\calls"), written in
// place so that keeping a call takes neither a block nor a file from the
// disk; when every slot is taken (or the file could never be made, on a disk
// full before the service first ran), in the installation's runtime folder,
// which a kill leaves but a power cut empties. The next start finds them
// both.

// Slots the file holds, and the bytes of each.
inline constexpr int kSlots = 256;
inline constexpr int kSlotSize = 1024;

// Where a call was kept.
enum class Where { Nowhere, Disk, RuntimeFolder };

struct KeptCall {
    QString messageFile;
    QByteArray bytes; // as a pending call file holds it
};

// Sets the slots' file aside, or makes up what it lacks, never touching a
// slot in use; false when the disk has not the room for all of it.
bool makeFile(const QString& appFolder);
// Keeps the call named by its message file in a slot (over what was kept
// for it); false when none is free.
bool keepInSlot(const QString& appFolder, const QString& messageFile, const QByteArray& bytes);
// Keeps it in the runtime folder; false when there is none or it takes no file.
bool keepInRuntimeFolder(const QString& appFolder, const QString& messageFile, const QByteArray& bytes);
// Forgets what was kept for the message file, in a slot or the runtime
// folder; nothing to do when nothing was.
void forget(const QString& appFolder, const QString& messageFile);
// True for a message file's name as a call's is made: a name of its own,
// never a path, nor one of the dot-names kept beside it.
bool isPlainName(const QString& messageFile);
// Every call kept, for the start; a call kept twice is found once.
std::vector<KeptCall> all(const QString& appFolder);

} // namespace zolt::service::CallSlots
