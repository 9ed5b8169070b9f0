// The registry of folders by (device, inode), and turning entry_refs back into paths.
#include "FolderRegistry.h"

#include "ErrnoToStatus.h"
#include "PathText.h"

#include <Entry.h>
#include <StopRequest.h>

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <utility>

namespace
{

// Held folders stay clear of the lowest descriptors, which a shell's redirection can name, and
// leave most of the process's descriptors to it.
const int kLowestHeld = 10;
const int kMostHeld = 256;

struct Known {
	std::string path;
	bool kernelPath = false; // path is where the kernel said the opened folder lies
	int fd = -1;
};

// Records path for the folder; the kernel's word on it stays only while the path is the same.
void note_path(Known &known, const std::string &path, bool kernelPath)
{
	known.kernelPath = kernelPath || (known.kernelPath && known.path == path);
	known.path = path;
}

struct Registry {
	std::mutex lock;
	std::map<std::pair<dev_t, ino_t>, Known> folders;
	int held = 0;
};

// Never destroyed, so that objects released during exit can still consult it.
Registry &registry()
{
	static Registry *instance = new Registry;
	return *instance;
}

} // namespace

void be_storage::remember_folder(dev_t device, ino_t inode, const std::string &path,
                                 bool kernelPath)
{
	Registry &r = registry();
	std::lock_guard<std::mutex> guard(r.lock);
	note_path(r.folders[std::make_pair(device, inode)], path, kernelPath);
}

bool be_storage::is_kernel_path(dev_t device, ino_t inode, const std::string &path)
{
	Registry &r = registry();
	std::lock_guard<std::mutex> guard(r.lock);
	auto found = r.folders.find(std::make_pair(device, inode));
	return found != r.folders.end() && found->second.kernelPath && found->second.path == path;
}

status_t be_storage::remember_folder_at(const std::string &path, dev_t *device, ino_t *inode)
{
	struct stat st;
	if (stat(path.c_str(), &st) != 0)
		return status_from_errno(errno);
	if (!S_ISDIR(st.st_mode))
		return B_NOT_A_DIRECTORY;
	remember_folder(st.st_dev, st.st_ino, path);
	if (device != NULL)
		*device = st.st_dev;
	if (inode != NULL)
		*inode = st.st_ino;
	return B_OK;
}

status_t be_storage::hold_folder_at(const std::string &path, dev_t *device, ino_t *inode)
{
	const int opened = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
	if (opened < 0)
		return remember_folder_at(path, device, inode);
	struct stat st;
	int fd = opened;
	if (fstat(opened, &st) != 0 || (fd = fcntl(opened, F_DUPFD_CLOEXEC, kLowestHeld)) < 0) {
		close(opened);
		return remember_folder_at(path, device, inode);
	}
	close(opened);
	{
		Registry &r = registry();
		std::lock_guard<std::mutex> guard(r.lock);
		Known &known = r.folders[std::make_pair(st.st_dev, st.st_ino)];
		note_path(known, path, false);
		if (known.fd < 0 && r.held < kMostHeld) {
			known.fd = fd;
			r.held++;
			fd = -1;
		}
	}
	if (fd >= 0)
		close(fd);
	if (device != NULL)
		*device = st.st_dev;
	if (inode != NULL)
		*inode = st.st_ino;
	return B_OK;
}

namespace
{

bool leads_to(const std::string &path, dev_t device, ino_t inode)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == device &&
	       st.st_ino == inode;
}

} // namespace

status_t be_storage::folder_path(dev_t device, ino_t inode, std::string *path)
{
	Known known;
	Registry &r = registry();
	{
		std::lock_guard<std::mutex> guard(r.lock);
		auto found = r.folders.find(std::make_pair(device, inode));
		if (found == r.folders.end())
			return B_ENTRY_NOT_FOUND;
		known = found->second;
	}
	if (leads_to(known.path, device, inode)) {
		*path = known.path;
		return B_OK;
	}
	// Moved: the held folder tells where it lies now, which is kept for the next time.
	std::string now;
	if (known.fd < 0 || !opened_path(known.fd, &now) || !leads_to(now, device, inode))
		return B_ENTRY_NOT_FOUND;
	{
		std::lock_guard<std::mutex> guard(r.lock);
		note_path(r.folders[std::make_pair(device, inode)], now, true);
	}
	*path = now;
	return B_OK;
}

bool be_storage::opened_path(int fd, std::string *path)
{
	std::string link = "/proc/self/fd/" + std::to_string(fd);
	std::string buffer(4096, '\0');
	ssize_t length = readlink(link.c_str(), &buffer[0], buffer.size());
	if (length <= 0 || static_cast<size_t>(length) >= buffer.size() || buffer[0] != '/')
		return false;
	buffer.resize(length);
	*path = buffer;
	return true;
}

status_t be_storage::ref_path(const entry_ref *ref, std::string *path)
{
	if (be_standin::stop_signal() != 0)
		return B_INTERRUPTED;
	if (ref == NULL || ref->name == NULL || ref->name[0] == '\0' || strchr(ref->name, '/') != NULL)
		return B_BAD_VALUE;
	std::string folder;
	status_t status = folder_path(ref->device, ref->directory, &folder);
	if (status != B_OK)
		return status;
	return absolute_path(join_path(folder, ref->name).c_str(), path);
}
