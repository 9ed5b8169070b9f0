// Test helper: the descriptors this process has open, to show what a call keeps or gives back.
#ifndef TESTS_DESCRIPTORS_H
#define TESTS_DESCRIPTORS_H

#include <dirent.h>
#include <stdlib.h>

#include <set>

namespace descriptors
{

// The open descriptors, without the one that lists them; empty when they cannot be listed.
inline std::set<int> open()
{
	std::set<int> found;
	DIR *listing = opendir("/proc/self/fd");
	if (listing == nullptr)
		return found;
	while (const struct dirent *entry = readdir(listing))
		if (entry->d_name[0] != '.' && atoi(entry->d_name) != dirfd(listing))
			found.insert(atoi(entry->d_name));
	closedir(listing);
	return found;
}

} // namespace descriptors

#endif
