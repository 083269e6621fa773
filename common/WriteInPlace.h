#pragma once

namespace zolt {

// On a copy-on-write file system (btrfs) a write in place still takes new
// blocks, which a full disk has not. A file the program must rewrite there is
// made to keep its own: the attribute holds only on a file still empty, and
// other file systems need nothing.
void writeInPlace(int fd);

// True when the file's disk is copy-on-write.
bool copyOnWriteDisk(int fd);

// True when the file takes new blocks for a write in place, where it could
// have been made not to.
bool copiesOnWrite(int fd);

} // namespace zolt
