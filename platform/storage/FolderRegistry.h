// Kit-internal: where a folder named by device and inode lies now.
//
// An entry_ref names its folder by (device, inode), and the host cannot open a folder by
// inode. So the kit remembers the last absolute path at which it met each folder: whenever
// a path becomes a ref and whenever a folder is opened. A path is only trusted after stat
// shows that it still leads to that very folder. The folder of a ref is also held open, so
// that a ref keeps naming its entry when the folder moves: the kernel knows where an open
// folder lies now. A folder that is gone, or that was met only by its path and moved since,
// is B_ENTRY_NOT_FOUND rather than guessed at.
#ifndef _FOLDER_REGISTRY_H
#define _FOLDER_REGISTRY_H

#include <SupportDefs.h>

#include <string>

struct entry_ref;

namespace be_storage
{

// Records that the folder (device, inode) is reachable at path (absolute, resolved); kernelPath
// when the kernel gave that path for the opened folder (opened_path), so no link is on the way.
void remember_folder(dev_t device, ino_t inode, const std::string &path, bool kernelPath = false);

// Whether path is what the kernel last gave as the place of the folder (device, inode): opening
// the folder there again needs no asking where it lies.
bool is_kernel_path(dev_t device, ino_t inode, const std::string &path);

// Looks path up (following links), records it and gives its device and inode; a path that
// leads to anything but a folder gives B_NOT_A_DIRECTORY.
status_t remember_folder_at(const std::string &path, dev_t *device, ino_t *inode);

// What remember_folder_at does, and the folder is held open from then on, so that it is found
// wherever it moves (as many folders as the process can spare descriptors for).
status_t hold_folder_at(const std::string &path, dev_t *device, ino_t *inode);

// Where the folder (device, inode) lies now, checked to lead there.
status_t folder_path(dev_t device, ino_t inode, std::string *path);

// The absolute, resolved path of the entry that ref names; the entry itself need not exist.
// With a stop asked, B_INTERRUPTED: a run that is to end opens no entry more.
status_t ref_path(const entry_ref *ref, std::string *path);

// The absolute path of what the descriptor fd is open on, as the kernel knows it now.
bool opened_path(int fd, std::string *path);

} // namespace be_storage

#endif
