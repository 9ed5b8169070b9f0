// entry_ref: an entry named by its device, its folder's inode and its leaf, held by value.
#include <Entry.h>

#include "FolderRegistry.h"
#include "PathText.h"

#include <stdlib.h>
#include <string.h>

entry_ref::entry_ref() : device(-1), directory(-1), name(NULL) {}

entry_ref::entry_ref(dev_t dev, ino_t dir, const char *leaf)
    : device(dev), directory(dir), name(NULL)
{
	set_name(leaf);
}

entry_ref::entry_ref(const entry_ref &ref)
    : device(ref.device), directory(ref.directory), name(NULL)
{
	set_name(ref.name);
}

entry_ref::~entry_ref()
{
	free(name);
}

status_t entry_ref::set_name(const char *leaf)
{
	return be_storage::replace_text(&name, leaf);
}

bool entry_ref::operator==(const entry_ref &ref) const
{
	if (device != ref.device || directory != ref.directory)
		return false;
	if (name == NULL || ref.name == NULL)
		return name == ref.name;
	return strcmp(name, ref.name) == 0;
}

bool entry_ref::operator!=(const entry_ref &ref) const
{
	return !(*this == ref);
}

entry_ref &entry_ref::operator=(const entry_ref &ref)
{
	if (this != &ref) {
		// The old name stays when the copy cannot be made, so the ref is never half assigned.
		if (set_name(ref.name) == B_OK) {
			device = ref.device;
			directory = ref.directory;
		}
	}
	return *this;
}

status_t get_ref_for_path(const char *path, entry_ref *ref)
{
	if (ref == NULL)
		return B_BAD_VALUE;
	std::string absolute;
	status_t status = be_storage::absolute_path(path, &absolute);
	if (status != B_OK)
		return status;

	// The root has no folder above it; it is named as "." in itself.
	std::string folder = "/";
	std::string leaf = ".";
	be_storage::split_path(absolute, &folder, &leaf);

	dev_t device;
	ino_t inode;
	status = be_storage::hold_folder_at(folder, &device, &inode);
	if (status != B_OK)
		return status;
	status = ref->set_name(leaf.c_str());
	if (status != B_OK)
		return status;
	ref->device = device;
	ref->directory = inode;
	return B_OK;
}
