// tracker-host: plays the file manager, loading an add-on image and calling its process_refs.
#include <AppDefs.h>
#include <Entry.h>
#include <FindDirectory.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <OS.h>
#include <Path.h>
#include <PlatformTesting.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

const char *gProgram = "tracker-host";

const char kUsage[] =
    "usage: tracker-host [--shift] [--control] [--answer N]... [--journal FILE]\n"
    "                    [--screen WxH] [--display x11|terminal|none] [--power-off]\n"
    "                    ADDON FOLDER [ENTRY...]\n"
    "       tracker-host --list\n"
    "       tracker-host --help\n"
    "\n"
    "Loads the add-on image ADDON (a path, or the name of an add-on in the Tracker folder\n"
    "of the user add-ons folder) and calls its process_refs on a thread of its own with\n"
    "FOLDER as the launch folder and each ENTRY (relative to FOLDER unless absolute) under\n"
    "\"refs\", in order.\n"
    "\n"
    "  --shift, --control  the modifier keys held at launch\n"
    "  --answer N          the next alert is answered with button N (repeatable, in order)\n"
    "  --journal FILE      appends what the windows and alerts show to FILE\n"
    "  --screen WxH        the main screen's size (default: the X display's, else 1024x768)\n"
    "  --display KIND      where windows and alerts are shown: x11, terminal or none\n"
    "                      (default: BE_DISPLAY, else the X display if one answers, else\n"
    "                      the terminal)\n"
    "  --power-off         the machine reports itself off\n"
    "  --list              lists the add-ons in the Tracker add-ons folder\n"
    "\n"
    "Exit status: 0 once the add-on has returned, 1 when it cannot be loaded or run,\n"
    "2 for a usage error.\n";

void vreport(const char *format, va_list args)
{
	std::fprintf(stderr, "%s: ", gProgram);
	std::vfprintf(stderr, format, args);
	std::fputc('\n', stderr);
}

void warn(const char *format, ...) __attribute__((format(printf, 1, 2)));
void warn(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	vreport(format, args);
	va_end(args);
}

[[noreturn]] void die(int status, const char *format, ...) __attribute__((format(printf, 2, 3)));
void die(int status, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	vreport(format, args);
	va_end(args);
	std::exit(status);
}

// A usage error: what is wrong, then the usage.
[[noreturn]] void usageError(const char *format, ...) __attribute__((format(printf, 1, 2)));
void usageError(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	vreport(format, args);
	va_end(args);
	std::fputs(kUsage, stderr);
	std::exit(2);
}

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

std::string absolute(const std::string &path)
{
	if (!path.empty() && path[0] == '/')
		return path;
	std::vector<char> cwd(PATH_MAX);
	if (::getcwd(cwd.data(), cwd.size()) == nullptr)
		die(1, "cannot read the working folder: %s", std::strerror(errno));
	return std::string(cwd.data()) + "/" + path;
}

// The Tracker folder of the user add-ons folder, without making anything.
std::string trackerAddOnsFolder()
{
	BPath addOns;
	const status_t status = find_directory(B_USER_ADDONS_DIRECTORY, &addOns, false);
	if (status != B_OK && status != B_FILE_EXISTS)
		die(1, "cannot find the user add-ons folder: status 0x%08x", static_cast<unsigned>(status));
	return std::string(addOns.Path()) + "/Tracker";
}

int listAddOns()
{
	const std::string folder = trackerAddOnsFolder();
	DIR *dir = ::opendir(folder.c_str());
	if (dir == nullptr) {
		if (errno == ENOENT)
			return 0; // no add-ons installed yet
		die(1, "cannot list %s: %s", folder.c_str(), std::strerror(errno));
	}
	std::vector<std::string> names;
	while (const dirent *entry = ::readdir(dir)) {
		const std::string name = entry->d_name;
		if (name == "." || name == "..")
			continue;
		struct stat info;
		if (::stat((folder + "/" + name).c_str(), &info) != 0)
			warn("cannot read %s/%s: %s", folder.c_str(), name.c_str(), std::strerror(errno));
		else if (S_ISREG(info.st_mode))
			names.push_back(name);
	}
	::closedir(dir);
	std::sort(names.begin(), names.end());
	for (const std::string &name : names)
		std::printf("%s\n", name.c_str());
	return 0;
}

// A bare name is looked for among the installed add-ons first; dlopen always gets a path with a
// slash, so it never searches the library path.
std::string addOnPath(const std::string &addOn)
{
	if (addOn.find('/') == std::string::npos) {
		const std::string installed = trackerAddOnsFolder() + "/" + addOn;
		if (::access(installed.c_str(), F_OK) == 0)
			return installed;
		return "./" + addOn;
	}
	return addOn;
}

entry_ref refFor(const std::string &path, const char *what)
{
	entry_ref ref;
	const status_t status = get_ref_for_path(path.c_str(), &ref);
	if (status != B_OK)
		usageError("cannot name the %s %s: its folder does not exist", what, path.c_str());
	return ref;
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
		if (option == "--") {
			arg++;
			break;
		} else if (option == "--help" || option == "-h") {
			std::fputs(kUsage, stdout);
			return 0;
		} else if (option == "--list") {
			if (arg + 1 != argc)
				usageError("--list takes no other arguments");
			return listAddOns();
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
		usageError("need an add-on and a folder");

	if (argv[arg][0] == '\0' || argv[arg + 1][0] == '\0')
		usageError("the add-on and the folder must not be empty");
	const std::string image = addOnPath(argv[arg]);
	const std::string folderPath = absolute(argv[arg + 1]);
	const entry_ref folder = refFor(folderPath, "folder");

	BMessage message(B_REFS_RECEIVED);
	for (int i = arg + 2; i < argc; i++) {
		const std::string entry = argv[i];
		const std::string path = entry[0] == '/' ? entry : folderPath + "/" + entry;
		const entry_ref ref = refFor(path, "entry");
		if (message.AddRef("refs", &ref) != B_OK)
			die(1, "cannot add %s to the selection", path.c_str());
	}

	be_testing::setModifiers(keys);
	be_testing::setComputerOn(!powerOff);
	if (screenGiven)
		be_testing::setScreen(screenWidth, screenHeight);
	if (display != nullptr)
		be_testing::setDisplay(display);
	for (int32 answer : answers)
		be_testing::pushAnswer(answer);
	if (journal != nullptr)
		be_testing::setJournal(absolute(journal).c_str());

	void *handle = ::dlopen(image.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (handle == nullptr)
		die(1, "cannot load add-on %s: %s", image.c_str(), ::dlerror());
	::dlerror();
	void *symbol = ::dlsym(handle, "process_refs");
	if (symbol == nullptr) {
		const char *why = ::dlerror();
		die(1, "cannot find process_refs in %s: %s", image.c_str(),
		    why != nullptr ? why : "the symbol is null");
	}

	Call call{reinterpret_cast<process_refs_t>(symbol), folder, &message};
	const thread_id thread = spawn_thread(callAddOn, "add-on", B_NORMAL_PRIORITY, &call);
	if (thread < 0 || resume_thread(thread) != B_OK)
		die(1, "cannot start a thread for %s", image.c_str());
	status_t result = B_OK;
	if (wait_for_thread(thread, &result) != B_OK)
		die(1, "cannot wait for the thread of %s", image.c_str());

	if (journal != nullptr)
		be_testing::setJournal(nullptr);
	// The image stays loaded: its static objects go with the process, as they do in the file
	// manager's team, and sanitizer reports can still name its code.
	return 0;
}
