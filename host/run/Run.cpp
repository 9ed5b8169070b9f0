// The add-on called as the file manager calls it: on a thread of its own, one launch at a time.
#include "Run.h"

#include "AddOns.h"
#include "PathList.h"
#include "Paths.h"
#include "Quoting.h"
#include "Report.h"
#include "Selection.h"
#include "Stop.h"

#include <AppDefs.h>
#include <Entry.h>
#include <Message.h>
#include <OS.h>
#include <RunSettings.h>

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace host
{

namespace
{

entry_ref refFor(const std::string &path)
{
	entry_ref ref;
	const status_t status = get_ref_for_path(path.c_str(), &ref);
	if (status != B_OK)
		die(1, "cannot name %s: status 0x%08x", path.c_str(), static_cast<unsigned>(status));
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

// An argument as a shell reads it back: bare where nothing in it means anything to the shell.
std::string asTyped(const std::string &argument)
{
	const bool plain =
	    !argument.empty() &&
	    argument.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqr"
	                               "stuvwxyz0123456789_./@%+=:,-") == std::string::npos;
	return plain ? argument : shellWord(argument);
}

// A file given where the launch folder goes is most often a selection that lacks --files: the
// add-on's own alert cannot say so, the host can.
void tellFileAsFolder(const std::vector<std::string> &operands)
{
	struct stat info;
	if (::stat(operands[1].c_str(), &info) != 0 || !S_ISREG(info.st_mode))
		return;
	std::string instead = std::string(kProgram) + " --files";
	for (const std::string &operand : operands)
		instead += " " + asTyped(operand);
	warn("%s was read as the launch folder (without --files, the argument after the add-on is "
	     "the folder it is launched from), but it is a file; --files selects it instead, as in: %s",
	     operands[1].c_str(), instead.c_str());
}

} // namespace

int run(const Command &command)
{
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
	if (!command.files)
		tellFileAsFolder(operands);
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

	// From here a stop ends the host's own alert as it ends a run; the image is loaded first,
	// while every descriptor the caller left is still free for it.
	catchStopSignals();
	// What is left out is told first, where the user looks, and the run goes on.
	if (!stopRequested())
		tellLeftOut(selection);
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

} // namespace host
