// Kit-internal: where a folder named by device and inode was last seen.
//
// An entry_ref names its folder by (device, inode), and the host cannot open a folder by
// inode. So the kit remembers the last absolute path at which it met each folder: whenever
// a path becomes a ref and whenever a folder is opened. A path is only trusted after stat
// shows that it still leads to that very folder; a folder that has moved away since is
// reported as B_ENTRY_NOT_FOUND rather than guessed at.
#ifndef _FOLDER_REGISTRY_H
#define _FOLDER_REGISTRY_H

#include <SupportDefs.h>

#include <string>

struct entry_ref;

namespace be_storage
{

// Records that the folder (device, inode) is reachable at path (absolute, resolved).
void remember_folder(dev_t device, ino_t inode, const std::string &path);

// Looks path up (following links), records it and gives its device and inode; a path that
// leads to anything but a folder gives B_NOT_A_DIRECTORY.
status_t remember_folder_at(const std::string &path, dev_t *device, ino_t *inode);

// The path at which the folder (device, inode) was last seen, checked to lead there still.
status_t folder_path(dev_t device, ino_t inode, std::string *path);

// The absolute, resolved path of the entry that ref names; the entry itself need not exist.
status_t ref_path(const entry_ref *ref, std::string *path);

} // namespace be_storage

#endif
