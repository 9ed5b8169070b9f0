// tracker-host: plays the file manager, loading an add-on image and calling its process_refs
// once per folder of the selection.
#include "Integration.h"
#include "Options.h"
#include "PathList.h"
#include "Paths.h"
#include "Report.h"
#include "Stop.h"
#include "Uninstall.h"

#include <AppDefs.h>
#include <Entry.h>
#include <Message.h>
#include <OS.h>
#include <RunSettings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

using namespace host;

namespace
{

// A regular file, or a link that leads to one: what an add-on image can be.
bool isRegularFile(const std::string &path)
{
	struct stat info;
	return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The add-ons of one folder, by name.
std::vector<std::string> addOnsIn(const std::string &folder)
{
	std::vector<std::string> names;
	DIR *dir = ::opendir(folder.c_str());
	if (dir == nullptr) {
		if (errno != ENOENT)
			warn("cannot list %s: %s", folder.c_str(), std::strerror(errno));
		return names;
	}
	while (const dirent *entry = ::readdir(dir)) {
		const std::string name = entry->d_name;
		if (name != "." && name != ".." && isRegularFile(folder + "/" + name))
			names.push_back(name);
	}
	::closedir(dir);
	std::sort(names.begin(), names.end());
	return names;
}

// Each add-on that a bare name reaches, with where it lies: the user's hide the installed ones.
int listAddOns()
{
	std::set<std::string> seen;
	const std::string user = userAddOnsFolder();
	const std::string installed = installedAddOnsFolder();
	for (const std::string &folder : {user, installed})
		for (const std::string &name : addOnsIn(folder))
			if (seen.insert(name).second)
				std::printf("%s\t%s/%s\n", name.c_str(), folder.c_str(), name.c_str());
	if (seen.empty())
		warn("no add-on is installed in %s nor in %s", user.c_str(), installed.c_str());
	return 0;
}

// A bare name is an installed add-on, never an entry of the working folder; dlopen always gets
// a path with a slash, so it never searches the library path either.
std::string addOnPath(const std::string &addOn)
{
	if (addOn.find('/') != std::string::npos)
		return addOn;
	const std::string user = userAddOnsFolder();
	const std::string installed = installedAddOnsFolder();
	for (const std::string &folder : {user, installed})
		if (isRegularFile(folder + "/" + addOn))
			return folder + "/" + addOn;
	die(1, "no add-on %s is installed in %s nor in %s (give a path, such as ./%s, for another)",
	    addOn.c_str(), user.c_str(), installed.c_str(), addOn.c_str());
}

entry_ref refFor(const std::string &path)
{
	entry_ref ref;
	const status_t status = get_ref_for_path(path.c_str(), &ref);
	if (status != B_OK)
		die(1, "cannot name %s: status 0x%08x", path.c_str(), static_cast<unsigned>(status));
	return ref;
}

// One launch: a folder and what is selected in it.
struct Launch {
	std::string folder;
	std::vector<std::string> entries;
};

// What is left out of the launches: each path the host could not hand over, named as the user
// gave it on the standard error.
struct Selection {
	std::vector<Launch> launches;
	int skipped = 0;
	void skip(const std::string &given, const std::string &why)
	{
		warn("%s: %s", given.c_str(), why.c_str());
		skipped++;
	}
};

// Whether the add-on's walk can open path as a folder or a file for reading; the walk leaves
// out what it cannot open without a word, so the host tells the user instead. A named pipe, a
// socket or a device (or a link to one) is none of these and is never opened: a pipe would hold
// the run, a device may act on being opened. O_NONBLOCK keeps a pipe that replaced the file
// after the look from holding the check.
bool opens(const std::string &path, std::string *why)
{
	const auto fileOrFolder = [](const struct stat &info) {
		return S_ISREG(info.st_mode) || S_ISDIR(info.st_mode);
	};
	struct stat info;
	if (::stat(path.c_str(), &info) != 0) {
		*why = std::strerror(errno);
		return false;
	}
	if (!fileOrFolder(info)) {
		*why = "not a file or folder";
		return false;
	}
	const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	if (fd < 0) {
		*why = std::strerror(errno);
		return false;
	}
	const bool still = ::fstat(fd, &info) == 0 && fileOrFolder(info);
	::close(fd);
	if (!still)
		*why = "not a file or folder";
	return still;
}

typedef void (*process_refs_t)(entry_ref dir, BMessage *message, void *);

struct Call {
	process_refs_t processRefs;
	entry_ref folder;
	BMessage *message;
};

status_t callAddOn(void *data)
{
	Call *call = static_cast<Call *>(data);
	call->processRefs(call->folder, call->message, nullptr);
	return B_OK;
}

void runOnce(process_refs_t processRefs, const std::string &image, const Launch &launch)
{
	BMessage message(B_REFS_RECEIVED);
	for (const std::string &entry : launch.entries) {
		const entry_ref ref = refFor(entry);
		if (message.AddRef("refs", &ref) != B_OK)
			die(1, "cannot add %s to the selection", entry.c_str());
	}
	Call call{processRefs, refFor(launch.folder), &message};
	const thread_id thread = spawn_thread(callAddOn, "add-on", B_NORMAL_PRIORITY, &call);
	if (thread < 0 || resume_thread(thread) != B_OK)
		die(1, "cannot start a thread for %s", image.c_str());
	status_t result = B_OK;
	if (wait_for_thread(thread, &result) != B_OK)
		die(1, "cannot wait for the thread of %s", image.c_str());
}

// The selection as a file manager gives it: grouped by the folder that holds each path, the
// folders in the order they first appear.
Selection launchesOfFiles(const std::vector<std::string> &paths)
{
	Selection selection;
	std::vector<Launch> &launches = selection.launches;
	// Each folder's launch by the folder's path, so that many folders group in linear time.
	std::unordered_map<std::string, size_t> launchOf;
	for (const std::string &given : paths) {
		if (given.empty())
			usageError("a path after --files is empty");
		Place place;
		std::string why;
		if (!placeOf(given, &place, &why)) {
			selection.skip(given, why);
			continue;
		}
		if (place.leaf.empty())
			usageError("cannot select %s: the root folder lies in no folder", given.c_str());
		if (!opens(place.path(), &why)) {
			selection.skip(given, why);
			continue;
		}
		const auto found = launchOf.emplace(place.folder, launches.size());
		if (found.second)
			launches.push_back(Launch{place.folder, {}});
		launches[found.first->second].entries.push_back(place.path());
	}
	// Nothing given: the add-on says so itself, in the working folder. Nothing left of what was
	// given: the host has said why, and there is nothing to run on.
	if (paths.empty())
		launches.push_back(Launch{absolute("."), {}});
	return selection;
}

// The launch folder goes to the add-on as it is, for the add-on to judge; each entry must open.
Selection launchOfFolder(const std::string &folderArg, const std::vector<std::string> &entries)
{
	Place folderPlace;
	std::string why;
	if (!placeOf(folderArg, &folderPlace, &why))
		die(1, "cannot use the launch folder %s: %s", folderArg.c_str(), why.c_str());
	Selection selection;
	Launch launch{folderPlace.path(), {}};
	struct stat info;
	const bool folderThere = ::stat(launch.folder.c_str(), &info) == 0;
	for (const std::string &entry : entries) {
		if (entry.empty())
			usageError("an entry is empty");
		if (entry[0] != '/' && !folderThere)
			die(1, "cannot use the entry %s: no launch folder %s", entry.c_str(),
			    launch.folder.c_str());
		const std::string path = entry[0] == '/' ? entry : launch.folder + "/" + entry;
		Place place;
		if (!placeOf(path, &place, &why) || !opens(place.path(), &why))
			selection.skip(entry, why);
		else
			launch.entries.push_back(place.path());
	}
	if (entries.empty() || !launch.entries.empty())
		selection.launches.push_back(launch);
	return selection;
}

// The modes other than a run: each stands alone.
int runMode(const Command &command)
{
	const std::string &mode = command.mode;
	if (mode == "--system-menus") {
		if (command.runOptions != 0 || command.operands.size() != 2 ||
		    command.operands[0][0] != '/' || command.operands[1][0] != '/')
			usageError("--system-menus takes an absolute data folder and host path alone");
		return writeSystemMenus(command.operands[0], command.operands[1]) ? 0 : 1;
	}
	if (command.runOptions != 0 || !command.operands.empty())
		usageError("%s takes no other arguments", mode.c_str());
	if (mode == "--list")
		return listAddOns();
	if (mode == "--uninstall")
		return uninstall(ownPath()) ? 0 : 1;
	return (mode == "--integrate" ? integrate(ownPath()) : unintegrate()) ? 0 : 1;
}

// dlerror's text begins with the image's path, as given or resolved, which the message names
// already.
std::string withoutPath(const char *why, const std::string &image)
{
	const std::string text = why != nullptr ? why : "unknown error";
	std::string resolved;
	for (const std::string &path : {image, realPath(image, &resolved) ? resolved : image}) {
		const std::string lead = path + ": ";
		if (text.compare(0, lead.size(), lead) == 0)
			return text.substr(lead.size());
	}
	return text;
}

} // namespace

int main(int argc, char **argv)
{
	startClean();
	dropWritesNobodyReads();
	const Command command = parse(argc, argv);
	if (!command.mode.empty())
		return runMode(command);

	const std::vector<std::string> &operands = command.operands;
	if (command.nulEnded && command.filesFrom == nullptr)
		usageError("--null goes with --files-from");
	if (operands.size() < (command.files ? 1u : 2u))
		usageError("need an add-on and a folder, or --files and an add-on");
	if (operands[0].empty() || (!command.files && operands[1].empty()))
		usageError("the add-on and the folder must not be empty");
	const std::string image = addOnPath(operands[0]);

	std::string journalPath;
	if (command.journal != nullptr) {
		journalPath = absolute(command.journal);
		const int fd = ::open(journalPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
		if (fd < 0)
			die(1, "cannot open the journal %s: %s", journalPath.c_str(), std::strerror(errno));
		::close(fd);
	}

	std::vector<std::string> rest(operands.begin() + (command.files ? 1 : 2), operands.end());
	if (command.filesFrom != nullptr)
		readPathList(command.filesFrom, command.nulEnded, &rest);
	const Selection selection =
	    command.files ? launchesOfFiles(rest) : launchOfFolder(operands[1], rest);
	// A list of a million paths is held once, in the launches.
	std::vector<std::string>().swap(rest);

	be_standin::set_held_modifiers(command.keys);
	be_standin::set_computer_on(!command.powerOff);
	if (command.screenGiven)
		be_standin::set_screen(command.screenWidth, command.screenHeight);
	if (command.display != nullptr)
		be_standin::set_display(command.display);
	for (int32 answer : command.answers)
		be_standin::push_answer(answer);
	if (command.journal != nullptr)
		be_standin::set_journal(journalPath.c_str());
	// From here a stop ends the host's own alert as it ends a run.
	catchStopSignals();

	void *handle = ::dlopen(image.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (handle == nullptr)
		die(1, "cannot load the add-on %s: %s", image.c_str(),
		    withoutPath(::dlerror(), image).c_str());
	::dlerror();
	void *symbol = ::dlsym(handle, "process_refs");
	if (symbol == nullptr) {
		const char *why = ::dlerror();
		die(1, "cannot find process_refs in %s: %s", image.c_str(),
		    why != nullptr ? withoutPath(why, image).c_str() : "the symbol is null");
	}

	// One run at a time, as each folder window's launch would be.
	for (const Launch &launch : selection.launches)
		if (!stopRequested())
			runOnce(reinterpret_cast<process_refs_t>(symbol), image, launch);

	if (command.journal != nullptr)
		be_standin::set_journal(nullptr);
	if (const int stopped = stoppedStatus())
		return stopped;
	// The image stays loaded: its static objects go with the process, as they do in the file
	// manager's team, and sanitizer reports can still name its code.
	// Every alert of a run tells of a failure: a refused launch, a failed entry, the summary.
	const bool alertShown = be_standin::alerts_shown() > 0;
	return alertShown || selection.skipped > 0 ? 3 : 0;
}
