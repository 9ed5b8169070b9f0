// The registry of folders by (device, inode), and turning entry_refs back into paths.
#include "FolderRegistry.h"

#include "ErrnoToStatus.h"
#include "PathText.h"

#include <Entry.h>

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <utility>

namespace
{

struct Registry {
	std::mutex lock;
	std::map<std::pair<dev_t, ino_t>, std::string> paths;
};

// Never destroyed, so that objects released during exit can still consult it.
Registry &registry()
{
	static Registry *instance = new Registry;
	return *instance;
}

} // namespace

void be_storage::remember_folder(dev_t device, ino_t inode, const std::string &path)
{
	Registry &r = registry();
	std::lock_guard<std::mutex> guard(r.lock);
	r.paths[std::make_pair(device, inode)] = path;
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

status_t be_storage::folder_path(dev_t device, ino_t inode, std::string *path)
{
	std::string known;
	{
		Registry &r = registry();
		std::lock_guard<std::mutex> guard(r.lock);
		auto found = r.paths.find(std::make_pair(device, inode));
		if (found == r.paths.end())
			return B_ENTRY_NOT_FOUND;
		known = found->second;
	}
	struct stat st;
	if (stat(known.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_dev != device ||
	    st.st_ino != inode)
		return B_ENTRY_NOT_FOUND;
	*path = known;
	return B_OK;
}

status_t be_storage::ref_path(const entry_ref *ref, std::string *path)
{
	if (ref == NULL || ref->name == NULL || ref->name[0] == '\0' || strchr(ref->name, '/') != NULL)
		return B_BAD_VALUE;
	std::string folder;
	status_t status = folder_path(ref->device, ref->directory, &folder);
	if (status != B_OK)
		return status;
	return absolute_path(join_path(folder, ref->name).c_str(), path);
}
