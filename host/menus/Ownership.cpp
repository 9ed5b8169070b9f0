// The marks of the menu files, and writing and removing only what is ours.
#include "Ownership.h"

#include "Report.h"
#include "WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace host
{

const char kOurMark[] =
    "# Written by tracker-host, which writes it anew with its menus; --unintegrate removes it.";
const char kInstallMark[] =
    "# Laid out by the install of tracker-host; removing the install takes it out.";

bool holds(const std::string &path, const std::string &text)
{
	std::string content;
	return readFile(path, &content) && content.find(text) != std::string::npos;
}

bool isOurs(const std::string &path)
{
	return holds(path, kOurMark);
}

// An install into a prefix whose menus a file manager reads as the user's (~/.local) laid this
// one out already.
bool isInstalled(const std::string &path)
{
	return holds(path, kInstallMark);
}

bool writeOurs(const char *manager, const std::string &path, const std::string &text, mode_t mode,
               std::vector<std::string> *made)
{
	if (exists(path) && isInstalled(path)) {
		// An earlier install laid Dolphin's menu out with a mode that Dolphin refuses: the bits
		// it needs are added, and no other changes.
		const mode_t current = modeOf(path, mode);
		if ((current & mode) != mode && ::chmod(path.c_str(), current | mode) != 0) {
			warn("cannot set the mode of %s: %s", path.c_str(), std::strerror(errno));
			return false;
		}
		std::printf("%s: %s (the install's, kept)\n", manager, path.c_str());
		return true;
	}
	if (exists(path) && !isOurs(path)) {
		warn("leaves %s as it is: it is not one of ours", path.c_str());
		return false;
	}
	if (!writeWhole(path, text, mode, made))
		return false;
	std::printf("%s: %s\n", manager, path.c_str());
	return true;
}

bool removeOurs(const std::string &path)
{
	if (exists(path) && isInstalled(path)) {
		std::printf("keeps %s: the install laid it out, and removing the install takes it out\n",
		            path.c_str());
		return true;
	}
	if (!exists(path) || !isOurs(path))
		return true;
	if (::unlink(path.c_str()) != 0) {
		warn("cannot remove %s: %s", path.c_str(), std::strerror(errno));
		return false;
	}
	std::printf("removed %s\n", path.c_str());
	return true;
}

} // namespace host
