// What a test needs to know of the deliverable it is built for: its suffix and how to read its
// archives.
#ifndef ARCHIVE_PROFILE_H
#define ARCHIVE_PROFILE_H

#include "Deliverables.h"
#include "Scratch.h"

#include "Profile.h"

#include <stdio.h>
#include <string>
#include <vector>

// The format of its archives, as its folder's build file gives it.
constexpr deliverables::Format kArchiveFormat = deliverables::Format::ARCHIVE_FORMAT;

inline bool isZipProfile()
{
	return kArchiveFormat == deliverables::Format::zip;
}

// The suffix, as the first candidate name gives it for an empty base.
inline std::string archiveSuffix()
{
	char suffix[16];
	snprintf(suffix, sizeof suffix, FIRST_CANDIDATE_FORMAT, "");
	return suffix;
}

inline std::vector<std::string> archiveMembers(const std::string &archive)
{
	return isZipProfile() ? scratch::zipMembers(archive) : scratch::tgzMembers(archive);
}

// The bytes of the files it holds, in member order.
inline std::string archiveData(const std::string &archive)
{
	return isZipProfile() ? scratch::zipData(archive) : scratch::tgzData(archive);
}

// Whether the archive's only member is stored as a symbolic link.
inline bool storedAsLink(const std::string &archive)
{
	if (isZipProfile()) {
		std::vector<bool> links = scratch::zipLinks(archive);
		return links.size() == 1 && links[0];
	}
	std::vector<char> types = scratch::tgzTypes(archive);
	return types.size() == 1 && types[0] == '2';
}

// The member name under which the archiver stores an entry given by name: tar keeps the "./"
// that guards a leading hyphen, zip drops it.
inline std::string memberName(const std::string &name)
{
	if (!isZipProfile() && !name.empty() && name[0] == '-')
		return "./" + name;
	return name;
}

#endif
