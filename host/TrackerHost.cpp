// tracker-host: plays the file manager, loading an add-on image and calling its process_refs
// once per folder of the selection.
#include "Integration.h"
#include "Paths.h"
#include "Report.h"
#include "Stop.h"

#include <AppDefs.h>
#include <Entry.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <OS.h>
#include <PlatformTesting.h>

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
#include <vector>

namespace host
{

extern const char kSynopsis[] =
    "usage: tracker-host [OPTIONS] ADDON FOLDER [ENTRY...]\n"
    "       tracker-host [OPTIONS] ADDON --files [PATH...]\n"
    "       tracker-host --list | --integrate | --unintegrate | --help\n"
    "       tracker-host --system-menus DATAFOLDER HOST\n";

extern const char kUsage[] =
    "\n"
    "Loads the add-on image ADDON and calls its process_refs on a thread of its own with a\n"
    "launch folder and the selected entries under \"refs\", in order. ADDON is a path (with a\n"
    "slash), or the name of an installed add-on: the user's Tracker add-ons folder\n"
    "($HOME/config/add-ons/Tracker) first, then the add-ons installed with the host.\n"
    "\n"
    "FOLDER is the launch folder and each ENTRY is relative to it unless absolute. With --files,\n"
    "each PATH (relative to the working folder unless absolute) is selected in the folder that\n"
    "holds it: the add-on runs once per folder, in the order the folders first appear, as a file\n"
    "manager starts it from each folder window. Every argument after --files is a path.\n"
    "\n"
    "Options:\n"
    "  --shift, --control  the modifier keys held at launch (date first, date last)\n"
    "  --answer N          the next alert is answered with button N (repeatable, in order)\n"
    "  --journal FILE      appends what the windows and alerts show to FILE\n"
    "  --screen WxH        the main screen's size (default: the X display's, else 1024x768)\n"
    "  --display KIND      where windows and alerts are shown: x11, terminal or none\n"
    "                      (default: BE_DISPLAY, else the X display if one answers, else\n"
    "                      the terminal)\n"
    "  --power-off         the machine reports itself off\n"
    "\n"
    "  --list              lists the installed add-ons and where each lies\n"
    "  --integrate         adds Packlet and Crushlet to the menus of Dolphin, Nemo, Nautilus,\n"
    "                      Caja and Thunar for the user (XDG_DATA_HOME, XDG_CONFIG_HOME)\n"
    "  --unintegrate       takes out what --integrate added, and nothing else\n"
    "  --system-menus DATAFOLDER HOST\n"
    "                      writes the menus that file managers read from a system data folder\n"
    "                      into DATAFOLDER, starting HOST (the install does this)\n"
    "\n"
    "Exit status: 0 once the add-on has returned, 1 when it cannot be loaded or run, or the\n"
    "menus cannot all be written, 2 for a usage error, 128 + the signal when SIGINT (Ctrl-C),\n"
    "SIGTERM or SIGHUP stopped the run.\n";

} // namespace host

using namespace host;

namespace
{

bool parseInt(const char *text, long low, long high, long *value)
{
	errno = 0;
	char *end = nullptr;
	const long parsed = std::strtol(text, &end, 10);
	if (errno != 0 || end == text || *end != '\0' || parsed < low || parsed > high)
		return false;
	*value = parsed;
	return true;
}

bool parseScreen(const char *text, int32 *width, int32 *height)
{
	const char *x = std::strchr(text, 'x');
	if (x == nullptr)
		return false;
	const std::string w(text, x);
	long wide = 0;
	long high = 0;
	if (!parseInt(w.c_str(), 1, 1 << 16, &wide) || !parseInt(x + 1, 1, 1 << 16, &high))
		return false;
	*width = static_cast<int32>(wide);
	*height = static_cast<int32>(high);
	return true;
}

bool isFile(const std::string &path)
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
		if (name != "." && name != ".." && isFile(folder + "/" + name))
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
	for (const std::string &folder : {userAddOnsFolder(), installedAddOnsFolder()})
		for (const std::string &name : addOnsIn(folder))
			if (seen.insert(name).second)
				std::printf("%s\t%s/%s\n", name.c_str(), folder.c_str(), name.c_str());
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
		if (isFile(folder + "/" + addOn))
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

Place placeOrUsageError(const std::string &path, const char *what)
{
	Place place;
	std::string why;
	if (!placeOf(path, &place, &why))
		usageError("cannot use the %s %s: %s", what, path.c_str(), why.c_str());
	return place;
}

// One launch: a folder and what is selected in it.
struct Launch {
	std::string folder;
	std::vector<std::string> entries;
};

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
std::vector<Launch> launchesOfFiles(char **paths, int count)
{
	std::vector<Launch> launches;
	for (int i = 0; i < count; i++) {
		if (paths[i][0] == '\0')
			usageError("a path after --files is empty");
		const Place place = placeOrUsageError(paths[i], "path");
		if (place.leaf.empty())
			usageError("cannot select %s: the root folder lies in no folder", paths[i]);
		auto launch = std::find_if(launches.begin(), launches.end(),
		                           [&](const Launch &l) { return l.folder == place.folder; });
		if (launch == launches.end())
			launch = launches.insert(launches.end(), Launch{place.folder, {}});
		launch->entries.push_back(place.path());
	}
	if (launches.empty()) // nothing selected: the add-on says so itself, in the working folder
		launches.push_back(Launch{absolute("."), {}});
	return launches;
}

Launch launchOfFolder(const char *folderArg, char **entries, int count)
{
	const Place folderPlace = placeOrUsageError(folderArg, "launch folder");
	Launch launch{folderPlace.path(), {}};
	struct stat info;
	const bool folderThere = ::stat(launch.folder.c_str(), &info) == 0;
	for (int i = 0; i < count; i++) {
		const std::string entry = entries[i];
		if (entry.empty())
			usageError("an entry is empty");
		if (entry[0] != '/' && !folderThere)
			usageError("cannot use the entry %s: no launch folder %s", entry.c_str(),
			           launch.folder.c_str());
		const std::string path = entry[0] == '/' ? entry : launch.folder + "/" + entry;
		launch.entries.push_back(placeOrUsageError(path, "entry").path());
	}
	return launch;
}

} // namespace

int main(int argc, char **argv)
{
	uint32 keys = 0;
	std::vector<int32> answers;
	const char *journal = nullptr;
	int32 screenWidth = 1024;
	int32 screenHeight = 768;
	bool screenGiven = false;
	const char *display = nullptr;
	bool powerOff = false;

	int arg = 1;
	for (; arg < argc && argv[arg][0] == '-' && argv[arg][1] != '\0'; arg++) {
		const std::string option = argv[arg];
		const bool hasValue = arg + 1 < argc;
		const bool alone = arg == 1 && argc == 2;
		if (option == "--") {
			arg++;
			break;
		} else if (option == "--help" || option == "-h") {
			std::fputs(kSynopsis, stdout);
			std::fputs(kUsage, stdout);
			return 0;
		} else if (option == "--list" || option == "--integrate" || option == "--unintegrate") {
			if (!alone)
				usageError("%s takes no other arguments", option.c_str());
			if (option == "--list")
				return listAddOns();
			return (option == "--integrate" ? integrate(ownPath()) : unintegrate()) ? 0 : 1;
		} else if (option == "--system-menus") {
			if (arg != 1 || argc != 4 || argv[2][0] != '/' || argv[3][0] != '/')
				usageError("--system-menus takes an absolute data folder and host path alone");
			return writeSystemMenus(argv[2], argv[3]) ? 0 : 1;
		} else if (option == "--shift") {
			keys |= B_SHIFT_KEY;
		} else if (option == "--control") {
			keys |= B_CONTROL_KEY;
		} else if (option == "--power-off") {
			powerOff = true;
		} else if (option == "--answer") {
			long index = 0;
			if (!hasValue || !parseInt(argv[arg + 1], 0, 2, &index))
				usageError("--answer needs a button index 0, 1 or 2");
			answers.push_back(static_cast<int32>(index));
			arg++;
		} else if (option == "--journal") {
			if (!hasValue || argv[arg + 1][0] == '\0')
				usageError("--journal needs a file");
			journal = argv[++arg];
		} else if (option == "--screen") {
			if (!hasValue || !parseScreen(argv[arg + 1], &screenWidth, &screenHeight))
				usageError("--screen needs a size WxH, for example 1024x768");
			screenGiven = true;
			arg++;
		} else if (option == "--display") {
			const std::string kind = hasValue ? argv[arg + 1] : "";
			if (kind != "x11" && kind != "terminal" && kind != "none")
				usageError("--display needs x11, terminal or none");
			display = argv[++arg];
		} else {
			usageError("unknown option %s", option.c_str());
		}
	}
	if (argc - arg < 2)
		usageError("need an add-on and a folder, or an add-on and --files");
	if (argv[arg][0] == '\0' || argv[arg + 1][0] == '\0')
		usageError("the add-on and the folder must not be empty");

	std::string journalPath;
	if (journal != nullptr) {
		journalPath = absolute(journal);
		const int fd = ::open(journalPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
		if (fd < 0)
			usageError("cannot open the journal %s: %s", journalPath.c_str(), std::strerror(errno));
		::close(fd);
	}

	const std::vector<Launch> launches =
	    std::strcmp(argv[arg + 1], "--files") == 0
	        ? launchesOfFiles(argv + arg + 2, argc - arg - 2)
	        : std::vector<Launch>{launchOfFolder(argv[arg + 1], argv + arg + 2, argc - arg - 2)};
	const std::string image = addOnPath(argv[arg]);

	be_testing::setModifiers(keys);
	be_testing::setComputerOn(!powerOff);
	if (screenGiven)
		be_testing::setScreen(screenWidth, screenHeight);
	if (display != nullptr)
		be_testing::setDisplay(display);
	for (int32 answer : answers)
		be_testing::pushAnswer(answer);
	if (journal != nullptr)
		be_testing::setJournal(journalPath.c_str());

	void *handle = ::dlopen(image.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (handle == nullptr)
		die(1, "cannot load the add-on %s: %s", image.c_str(), ::dlerror());
	::dlerror();
	void *symbol = ::dlsym(handle, "process_refs");
	if (symbol == nullptr) {
		const char *why = ::dlerror();
		die(1, "cannot find process_refs in %s: %s", image.c_str(),
		    why != nullptr ? why : "the symbol is null");
	}

	// One run at a time, as each folder window's launch would be.
	catchStopSignals();
	for (const Launch &launch : launches)
		if (!stopRequested())
			runOnce(reinterpret_cast<process_refs_t>(symbol), image, launch);

	if (journal != nullptr)
		be_testing::setJournal(nullptr);
	if (const int stopped = stoppedStatus())
		return stopped;
	// The image stays loaded: its static objects go with the process, as they do in the file
	// manager's team, and sanitizer reports can still name its code.
	return 0;
}
