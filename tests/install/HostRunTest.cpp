// The images loaded by the host as the file manager loads them: alerts, archives and the window.
#include "ProgramFixture.h"
#include "XServer.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace
{

class HostRun : public ProgramTest
{
protected:
	// Runs the deliverable through the host on the scratch folder with a journal.
	int runOn(std::vector<std::string> options, const std::string &folder,
	          const std::vector<std::string> &entries, std::vector<std::string> extra = {})
	{
		options.insert(options.begin(), {"--journal", journal()});
		options.push_back("--"); // an entry may begin with "-"
		options.push_back(GetParam().image);
		options.push_back(folder);
		options.insert(options.end(), entries.begin(), entries.end());
		return runHost(options, extra);
	}
	std::string archive(const std::string &name) const
	{
		return fFolder / (name + GetParam().suffix);
	}
	std::vector<std::string> members(const std::string &name) const
	{
		return deliverables::members(GetParam().format, archive(name));
	}

	scratch::Folder fFolder;
};

struct AlertCase {
	const char *label;
	std::vector<std::string> options;
	bool plainFileAsFolder;
	bool withEntry;
	const char *text; // "@" stands for the product word
	bool windowShown;
};

std::string withWord(const std::string &text, const std::string &word)
{
	std::string out;
	for (char c : text)
		out += c == '@' ? word : std::string(1, c);
	return out;
}

std::vector<AlertCase> alertCases()
{
	return {
	    {"noEntries", {}, false, false, "Please select a file or a directory to compress !", true},
	    {"plainFileAsFolder", {}, true, true, "You must launch @ from folders.", true},
	    {"powerOff",
	     {"--power-off"},
	     false,
	     true,
	     "Please power-on your computer before running @",
	     false}};
}

TEST_P(HostRun, TheLaunchAlertsAsTheUserSeesThem)
{
	std::string word = GetParam().name;
	scratch::writeFile(fFolder / "notes", "some notes");
	for (const AlertCase &c : alertCases()) {
		SCOPED_TRACE(c.label);
		remove(journal().c_str());
		std::string folder = c.plainFileAsFolder ? fFolder / "notes" : fFolder.path();
		std::vector<std::string> entries;
		if (c.withEntry)
			entries.push_back(fFolder / "notes");
		ASSERT_EQ(runOn(c.options, folder, entries), 3) << "a refused launch fails\n" << fOutput;
		std::vector<json::Value> shown = alerts();
		ASSERT_EQ(shown.size(), 1u) << fOutput;
		expectAlert(shown[0], word + " Error :\n", withWord(c.text, word), {"OK"}, kWidthAsUsual,
		            kInfoAlert);
		EXPECT_EQ(scratch::journalEvents(journal(), "window-shown").size(),
		          c.windowShown ? 1u : 0u);
		EXPECT_FALSE(scratch::exists(archive("notes")));
	}
}

TEST_P(HostRun, ArchivesTheSelectionBesideItself)
{
	scratch::writeFile(fFolder / "notes", "some notes");
	ASSERT_EQ(runOn({}, fFolder.path(), {"notes"}), 0) << fOutput;
	EXPECT_EQ(members("notes"), std::vector<std::string>{"notes"});
	EXPECT_TRUE(alerts().empty());
}

std::string localDate()
{
	time_t now = time(nullptr);
	struct tm local;
	localtime_r(&now, &local);
	char text[16];
	strftime(text, sizeof text, "%Y-%m-%d", &local);
	return text;
}

TEST_P(HostRun, ShiftPutsTodaysDateBeforeTheName)
{
	scratch::writeFile(fFolder / "notes", "some notes");
	// The date is read on both sides of the run, so a run across midnight still has its answer.
	std::string before = localDate();
	ASSERT_EQ(runOn({"--shift"}, fFolder.path(), {"notes"}), 0) << fOutput;
	std::string after = localDate();
	bool found =
	    scratch::exists(archive(before + ".notes")) || scratch::exists(archive(after + ".notes"));
	EXPECT_TRUE(found) << "folder holds: "
	                   << ::testing::PrintToString(scratch::listFolder(fFolder.path()));
}

TEST_P(HostRun, FilesArchivesWhatIsThereAndNamesWhatIsNot)
{
	scratch::writeFile(fFolder / "notes", "some notes");
	std::string before = localDate();
	ASSERT_EQ(runHost({"--journal", journal(), GetParam().image, "--files", fFolder / "nosuch.txt",
	                   fFolder / "notes", "--shift"}),
	          3)
	    << fOutput;
	std::string after = localDate();
	// Crushlet's tar lists what it adds after the host's line.
	EXPECT_EQ(fOutput.rfind(
	              "tracker-host: " + (fFolder / "nosuch.txt") + ": No such file or directory\n", 0),
	          0u)
	    << fOutput;
	EXPECT_TRUE(scratch::exists(archive(before + ".notes")) ||
	            scratch::exists(archive(after + ".notes")))
	    << "an option after the paths still counts; the folder holds: "
	    << ::testing::PrintToString(scratch::listFolder(fFolder.path()));
	// Told where a user of a file manager looks, too, before the run goes on.
	const std::vector<json::Value> shown = alerts();
	ASSERT_EQ(shown.size(), 1u) << fOutput;
	expectAlert(shown[0], "tracker-host",
	            "One of the selected paths is left out:\n" + (fFolder / "nosuch.txt") +
	                ": No such file or directory",
	            {"OK"}, kWidthAsUsual, kWarningAlert);
	EXPECT_EQ(scratch::readJournal(journal()).front()["event"].str(), "alert")
	    << "the alert comes before the run's window";
}

TEST_P(HostRun, HostileNamesRoundTrip)
{
	std::vector<std::string> names = {"it's here", "$(touch owned)", "-rf", "a;b`c`\"d\"",
	                                  "line\nbreak"};
	for (const std::string &name : names)
		scratch::writeFile(fFolder / name, name);
	ASSERT_EQ(runOn({}, fFolder.path(), names), 0) << fOutput;
	for (const std::string &name : names) {
		std::string expected =
		    GetParam().format == deliverables::Format::tgz && name[0] == '-' ? "./" + name : name;
		EXPECT_EQ(members(name), std::vector<std::string>{expected}) << name;
	}
	EXPECT_FALSE(scratch::exists(fFolder / "owned"));
	EXPECT_TRUE(alerts().empty());
}

TEST_P(HostRun, AFailingArchiverIsReportedWithTheStopAlert)
{
	scratch::Folder tools;
	std::string tool = deliverables::archiver(GetParam().format);
	scratch::writeFile(tools / tool, "#!/bin/sh\nexit 2\n", 0755);
	scratch::writeFile(fFolder / "notes", "some notes");
	const char *path = getenv("PATH");
	ASSERT_EQ(runOn({}, fFolder.path(), {"notes"},
	                {"PATH=" + tools.path() + ":" + (path != nullptr ? path : "/usr/bin:/bin")}),
	          3)
	    << fOutput;
	std::vector<json::Value> shown = alerts();
	ASSERT_EQ(shown.size(), 2u) << fOutput;
	std::string word = GetParam().name;
	EXPECT_EQ(shown[0]["title"].str(), word + PRODUCT_VERSION);
	EXPECT_EQ(shown[0]["text"].str(),
	          word + PRODUCT_VERSION " : Error during creation of zip archive.");
	EXPECT_EQ(shown[0]["type"].num(), 4);
	EXPECT_EQ(shown[1]["text"].str(), word + " v." PRODUCT_VERSION " :\n1 error detected.");
	EXPECT_NE(fOutput.find("Error during creation"), std::string::npos)
	    << "an alert nobody answers in person still reaches standard error";
}

TEST_P(HostRun, TheWindowIsShownCountedAndClosed)
{
	for (const char *name : {"a", "b", "c"})
		scratch::writeFile(fFolder / name, name);
	ASSERT_EQ(runOn({"--screen", "1024x768"}, fFolder.path(), {"a", "b", "c"}), 0) << fOutput;
	std::vector<json::Value> lines = scratch::readJournal(journal());
	ASSERT_FALSE(lines.empty());
	const json::Value &shown = lines.front();
	ASSERT_EQ(shown["event"].str(), "window-shown");
	EXPECT_EQ(shown["title"].str(), std::string(GetParam().name) + " Status");
	EXPECT_EQ(shown["frame"][0].num(), 386.5);
	EXPECT_EQ(shown["frame"][1].num(), 303.5);
	EXPECT_EQ(shown["frame"][2].num(), 666.5);
	double height = shown["frame"][3].num() - shown["frame"][1].num();
	EXPECT_EQ(shown["limits"][0].num(), 280);
	EXPECT_EQ(shown["limits"][1].num(), 1003);
	EXPECT_EQ(shown["limits"][2].num(), height);
	EXPECT_EQ(shown["limits"][3].num(), height);
	EXPECT_EQ(shown["flags"].num(), 0x68);
	EXPECT_EQ(shown["views"].array.size(), 7u);

	std::vector<std::string> trailing;
	for (const json::Value &line : lines)
		if (line["event"].str() == "bar" && line.has("trailing") && line["trailing"].str() != "")
			trailing.push_back(line["trailing"].str());
	EXPECT_EQ(trailing, (std::vector<std::string>{"0 of 3", "1 of 3", "2 of 3"}));
	EXPECT_EQ(lines.back()["event"].str(), "window-closed");
}

// On a terminal the status window is a box drawn on the standard error; while an archiver runs,
// its own standard error is kept apart for the reason, and the box is drawn on the terminal
// all the same: none of its drawing becomes the reason that "Last Error" shows.
TEST_P(HostRun, TheBoxOnTheTerminalStaysOutOfTheArchiversReason)
{
	const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
	ASSERT_GE(terminal, 0);
	ASSERT_EQ(grantpt(terminal), 0);
	ASSERT_EQ(unlockpt(terminal), 0);
	const std::string side = ptsname(terminal);
	const int held = open(side.c_str(), O_RDWR | O_NOCTTY);
	ASSERT_GE(held, 0);
	struct winsize size = {};
	size.ws_row = 24;
	size.ws_col = 80;
	ioctl(held, TIOCSWINSZ, &size);
	std::string drawn;
	std::thread reader([&] {
		char buffer[4096];
		ssize_t got;
		while ((got = read(terminal, buffer, sizeof buffer)) > 0)
			drawn.append(buffer, static_cast<size_t>(got));
	});
	scratch::Folder tools;
	const std::string tool = deliverables::archiver(GetParam().format);
	// Slow enough for the window to be drawn while it runs.
	scratch::writeFile(tools / tool,
	                   "#!/bin/sh\nsleep 0.5\necho '" + tool + ": no room left' >&2\nexit 2\n",
	                   0755);
	scratch::writeFile(fFolder / "notes", "some notes");
	const char *path = getenv("PATH");
	std::string output;
	const int status = scratch::runProgram(
	    {"/bin/sh", "-c", "exec \"$@\" 2>\"$0\"", side, TRACKER_HOST, "--journal", journal(),
	     "--display", "terminal", "--", GetParam().image, fFolder.path(), "notes"},
	    {"HOME=" + home(),
	     "PATH=" + tools.path() + ":" + (path != nullptr ? path : "/usr/bin:/bin")},
	    &output);
	close(held); // the host's end is closed too: the reader meets the end
	reader.join();
	close(terminal);
	ASSERT_EQ(status, 3) << output << drawn;
	EXPECT_NE(drawn.find(std::string(GetParam().name) + " Status"), std::string::npos) << drawn;
	std::vector<std::string> reasons;
	for (const json::Value &text : scratch::journalEvents(journal(), "text"))
		if (text["label"].str() == "Last Error" && !text["text"].str().empty())
			reasons.push_back(text["text"].str());
	EXPECT_EQ(reasons, std::vector<std::string>{"notes: " + tool + ": no room left"}) << drawn;
	EXPECT_NE(drawn.find(tool + ": no room left"), std::string::npos)
	    << "the archiver's words still reach the terminal: " << drawn;
}

// Entries that change while the run goes on: removed, or swapped for a named pipe, after the
// host took them in and before their turn. Each is named with its reason, counted, and the run
// exits 3; the others are archived.
TEST_P(HostRun, AnEntryThatChangesDuringTheRunIsNamedAndCounted)
{
	for (const char *name : {"e1", "e2", "e3", "e4"})
		scratch::writeFile(fFolder / name, name);
	scratch::Folder tools;
	const std::string tool = deliverables::archiver(GetParam().format);
	const std::string done = tools / "done";
	std::string real = "/usr/bin/" + tool;
	if (access(real.c_str(), X_OK) != 0)
		real = "/bin/" + tool;
	scratch::writeFile(tools / tool,
	                   "#!/bin/sh\nif [ ! -e '" + done + "' ]; then : > '" + done + "'; rm '" +
	                       fFolder / "e2" + "'; rm '" + fFolder / "e3" + "'; mkfifo '" +
	                       fFolder / "e3" + "'; fi\nexec '" + real + "' \"$@\"\n",
	                   0755);
	const char *path = getenv("PATH");
	ASSERT_EQ(runOn({}, fFolder.path(), {"e1", "e2", "e3", "e4"},
	                {"PATH=" + tools.path() + ":" + (path != nullptr ? path : "/usr/bin:/bin")}),
	          3)
	    << fOutput;
	std::vector<std::string> reasons;
	for (const json::Value &text : scratch::journalEvents(journal(), "text"))
		if (text["label"].str() == "Last Error" && !text["text"].str().empty())
			reasons.push_back(text["text"].str());
	EXPECT_EQ(reasons, (std::vector<std::string>{"e2: No such file or directory",
	                                             "e3: neither a file nor a folder"}));
	const std::vector<json::Value> shown = alerts();
	ASSERT_FALSE(shown.empty());
	EXPECT_EQ(shown.back()["text"].str(),
	          std::string(GetParam().name) + " v." PRODUCT_VERSION " :\n2 errors detected.");
	EXPECT_EQ(members("e1"), std::vector<std::string>{"e1"});
	EXPECT_EQ(members("e4"), std::vector<std::string>{"e4"});
}

// A caller that leaves the host only a few descriptors: each archive is made whole, or the run
// fails loudly (an alert, exit status 3); it never leaves an entry out and exits 0.
TEST_P(HostRun, FewDescriptorsMakeEveryArchiveOrFailLoudly)
{
	if (SANITIZED_BUILD)
		GTEST_SKIP() << "a sanitizer's checks open descriptors of their own, and fail without them";
	const std::vector<std::string> entries = {"e1", "e2", "e3"};
	for (const std::string &entry : entries)
		scratch::writeFile(fFolder / entry, entry);
	for (int limit = 5; limit <= 12; limit++) {
		SCOPED_TRACE("descriptors: " + std::to_string(limit));
		for (const std::string &entry : entries)
			remove(archive(entry).c_str());
		std::vector<std::string> argv = {"prlimit",    "--nofile=" + std::to_string(limit),
		                                 TRACKER_HOST, "--display",
		                                 "none",       GetParam().image,
		                                 "--files"};
		for (const std::string &entry : entries)
			argv.push_back(fFolder / entry);
		const int status = scratch::runProgram(argv, {"HOME=" + home()}, &fOutput);
		int made = 0;
		for (const std::string &entry : entries)
			made += members(entry) == std::vector<std::string>{entry};
		if (status == 0) {
			EXPECT_EQ(made, 3) << "a run that left an entry out exited 0\n" << fOutput;
		} else {
			EXPECT_EQ(status, 3) << fOutput;
			EXPECT_NE(fOutput.find("alert\n"), std::string::npos) << fOutput;
		}
	}
}

// Waits, at most about seconds, for the file to hold count lines.
bool waitForLines(const std::string &path, size_t count, int seconds)
{
	for (int i = 0; i < seconds * 100; i++) {
		const std::string text = scratch::readFile(path);
		if (size_t(std::count(text.begin(), text.end(), '\n')) >= count)
			return true;
		usleep(10000);
	}
	return false;
}

bool running(pid_t pid)
{
	std::string stat = scratch::readFile("/proc/" + std::to_string(pid) + "/stat");
	const size_t after = stat.rfind(')');
	return after != std::string::npos && after + 2 < stat.size() && stat[after + 2] != 'Z';
}

struct StopCase : cases::Named {
	int signal;
	bool toTheGroup; // as a terminal's key reaches its foreground job; else to the host alone
	const char *display;
};

// A stop key (Ctrl-C, Ctrl-\\) or signal ends the run: the archiver that runs ends, no later entry
// starts, the window closes, a half-written zip goes, and the host exits with 128 + the signal as
// shells expect.
TEST_P(HostRun, AStopSignalEndsTheRunAndTheHost)
{
	const Deliverable &deliverable = GetParam();
	const StopCase cases[] = {{"interruptToTheGroup", SIGINT, true, "none"},
	                          {"interruptOnTheDisplay", SIGINT, true, "x11"},
	                          {"terminateToTheHostAlone", SIGTERM, false, "none"},
	                          {"terminateOnTheDisplay", SIGTERM, false, "x11"},
	                          {"hangUpToTheHostAlone", SIGHUP, false, "none"},
	                          {"quitToTheGroup", SIGQUIT, true, "none"},
	                          {"quitOnTheDisplay", SIGQUIT, true, "x11"}};
	for (const StopCase &c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<std::string> settings;
		if (std::string(c.display) == "x11") {
			const xserver::Server &server = xserver::Server::shared();
			if (server.name().empty()) {
				if (getenv("BE_ALLOW_SKIP") != nullptr)
					continue;
				FAIL() << server.error() << "; set BE_ALLOW_SKIP=1 to skip the display cases";
			}
			settings.push_back("DISPLAY=" + server.name());
			// The X libraries keep their caches to the end, which a leak checker would report.
			settings.push_back("LSAN_OPTIONS=suppressions=" X_LEAK_SUPPRESSIONS);
		}
		scratch::Folder folder, tools;
		const std::string marks = tools / "started";
		// An archiver that writes part of its archive, notes that it runs, and takes its time.
		scratch::writeFile(tools / deliverables::archiver(deliverable.format),
		                   "#!/bin/sh\nprintf partial\necho $$ >> '" + marks + "'\nexec sleep 30\n",
		                   0755);
		const char *path = getenv("PATH");
		settings.push_back("PATH=" + tools.path() + ":" + (path != nullptr ? path : "/bin"));
		settings.push_back("HOME=" + home());
		for (char **e = environ; *e != nullptr; e++) {
			const std::string setting = *e;
			if (setting.rfind("PATH=", 0) != 0 && setting.rfind("HOME=", 0) != 0 &&
			    setting.rfind("LSAN_OPTIONS=", 0) != 0)
				settings.push_back(setting);
		}
		std::vector<std::string> argv = {TRACKER_HOST, "--display",      c.display, "--journal",
		                                 journal(),    GetParam().image, "--files"};
		for (const char *name : {"big1", "big2", "big3"}) {
			scratch::writeFile(folder / name, name);
			argv.push_back(folder / name);
		}
		remove(journal().c_str());

		// In a group of its own, as a shell starts a job.
		std::vector<char *> args = scratch::cArgs(argv), envs = scratch::cArgs(settings);
		const std::string errors = fWork / "stderr";
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
		posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
		                                 0644);
		posix_spawnattr_t attributes;
		posix_spawnattr_init(&attributes);
		posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
		posix_spawnattr_setpgroup(&attributes, 0);
		pid_t host = -1;
		ASSERT_EQ(posix_spawn(&host, args[0], &actions, &attributes, args.data(), envs.data()), 0);
		posix_spawn_file_actions_destroy(&actions);
		posix_spawnattr_destroy(&attributes);

		const bool started = waitForLines(marks, 1, 20);
		kill(c.toTheGroup ? -host : host, c.signal);
		const auto sent = std::chrono::steady_clock::now();
		int status = -1;
		for (int i = 0; i < 2000 && waitpid(host, &status, WNOHANG) == 0; i++)
			usleep(10000);
		const double seconds =
		    std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
		if (waitpid(host, &status, WNOHANG) == 0) {
			kill(-host, SIGKILL);
			waitpid(host, &status, 0);
			ADD_FAILURE() << "the host outlived the stop";
		}
		ASSERT_TRUE(started) << scratch::readFile(errors);

		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + c.signal)
		    << status << "\n"
		    << scratch::readFile(errors);
		EXPECT_LT(seconds, 10) << "the stop waited for the archiver to end by itself";
		const std::string archiverPid = scratch::readFile(marks);
		EXPECT_EQ(std::count(archiverPid.begin(), archiverPid.end(), '\n'), 1)
		    << "a later entry started";
		for (int i = 0; i < 500 && running(atoi(archiverPid.c_str())); i++)
			usleep(10000);
		EXPECT_FALSE(running(atoi(archiverPid.c_str()))) << "the archiver goes on";
		// A half-written zip goes; tar and gzip keep what they wrote, but an empty archive goes.
		const std::string first = folder / ("big1" + deliverable.suffix);
		if (deliverable.removesFailedArchive) {
			EXPECT_FALSE(scratch::exists(first)) << "a half-written zip stays";
		} else if (scratch::exists(first)) {
			EXPECT_FALSE(scratch::readFile(first).empty()) << "an empty archive stays";
		}
		for (const char *later : {"big2", "big3"})
			EXPECT_FALSE(scratch::exists(folder / (later + deliverable.suffix)));
		std::vector<json::Value> lines = scratch::readJournal(journal());
		ASSERT_FALSE(lines.empty());
		EXPECT_EQ(lines.back()["event"].str(), "window-closed");
		// A stop is no failure: no alert, no summary; the standard error says once where it came.
		EXPECT_TRUE(scratch::journalEvents(journal(), "alert").empty())
		    << scratch::readFile(errors);
		const std::string told = scratch::readFile(errors);
		const size_t at = told.find("tracker-host: stopped by SIG");
		EXPECT_NE(at, std::string::npos) << told;
		EXPECT_EQ(told.find("stopped", at + 1 + strlen("tracker-host: stopped")), std::string::npos)
		    << told;
		EXPECT_NE(told.find(" at big1; no entry after it was archived"), std::string::npos) << told;
	}
}

// The environment of the deliverable's runs, with tools first on PATH when given.
std::vector<std::string> settingsWith(const std::string &home, const std::string &tools = "")
{
	std::vector<std::string> settings = {"HOME=" + home};
	for (char **e = environ; *e != nullptr; e++)
		if (std::string(*e).rfind("PATH=", 0) != 0 && std::string(*e).rfind("HOME=", 0) != 0)
			settings.push_back(*e);
	const char *path = getenv("PATH");
	const std::string found = path != nullptr ? path : "/usr/bin:/bin";
	settings.push_back("PATH=" + (tools.empty() ? found : tools + ":" + found));
	return settings;
}

// Starts argv (looked up on PATH) in a group of its own, as a shell starts a job, with the
// standard input on /dev/null and the standard error into errors; each descriptor of closed is
// closed instead.
pid_t startJob(const std::vector<std::string> &argv, const std::vector<std::string> &settings,
               const std::string &errors, const std::vector<int> &closed = {})
{
	std::vector<char *> args = scratch::cArgs(argv), envs = scratch::cArgs(settings);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
	                                 0644);
	for (int fd : closed)
		posix_spawn_file_actions_addclose(&actions, fd);
	posix_spawnattr_t attributes;
	posix_spawnattr_init(&attributes);
	posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
	posix_spawnattr_setpgroup(&attributes, 0);
	pid_t job = -1;
	if (posix_spawnp(&job, args[0], &actions, &attributes, args.data(), envs.data()) != 0)
		job = -1;
	posix_spawn_file_actions_destroy(&actions);
	posix_spawnattr_destroy(&attributes);
	return job;
}

// The exit status of job (128 + signal), killing its group after about seconds.
int endOf(pid_t job, int seconds)
{
	int status = -1;
	for (int i = 0; i < seconds * 100 && waitpid(job, &status, WNOHANG) == 0; i++)
		usleep(10000);
	if (waitpid(job, &status, WNOHANG) == 0) {
		kill(-job, SIGKILL);
		waitpid(job, &status, 0);
		return -1;
	}
	return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string hardDescriptorLimit()
{
	struct rlimit files;
	getrlimit(RLIMIT_NOFILE, &files);
	return files.rlim_max == RLIM_INFINITY ? "unlimited" : std::to_string(files.rlim_max);
}

struct InheritedCase : cases::Named {
	std::vector<std::string> wrapper; // what starts the host
	std::vector<int> closed;          // descriptors the host starts without
};

// What the host inherits from whoever starts it ends no run and fails no entry: SIGCHLD ignored
// (which would reap each archiver before its status is read), closed standard descriptors (tar's
// listing on a closed standard error; a journal that would become descriptor 2), a low soft
// limit on descriptors under a higher hard one.
TEST_P(HostRun, WhatTheCallerLeavesEndsNoRunAndFailsNoEntry)
{
	const Deliverable &deliverable = GetParam();
	const InheritedCase cases[] = {
	    {{"childEndsIgnored"}, {"env", "--ignore-signal=CHLD"}, {}},
	    {{"standardErrorClosed"}, {}, {2}},
	    {{"everyStandardDescriptorClosed"}, {}, {0, 1, 2}},
	    {{"sevenDescriptorsUnderAHigherHardLimit"},
	     {"prlimit", "--nofile=7:" + hardDescriptorLimit()},
	     {}},
	};
	const std::vector<std::string> names = {"e1", "e2", "e3"};
	for (const std::string &name : names)
		scratch::writeFile(fFolder / name, name + " holds some text\n");
	for (const InheritedCase &c : cases) {
		SCOPED_TRACE(c.name);
		remove(journal().c_str());
		std::vector<std::string> argv = c.wrapper;
		argv.insert(argv.end(), {TRACKER_HOST, "--display", "none", "--journal", journal(),
		                         deliverable.image, "--files"});
		for (const std::string &name : names)
			argv.push_back(fFolder / name);
		const std::string errors = fWork / "stderr";
		const pid_t host = startJob(argv, settingsWith(home()), errors, c.closed);
		ASSERT_GT(host, 0);
		EXPECT_EQ(endOf(host, 60), 0) << scratch::readFile(errors);
		for (const std::string &name : names) {
			const std::string made = fFolder / (name + deliverable.suffix);
			EXPECT_EQ(deliverable.format == deliverables::Format::zip ? scratch::zipData(made)
			                                                          : scratch::tgzData(made),
			          name + " holds some text\n")
			    << made;
			remove(made.c_str());
		}
		// Every line of the journal is one of its records, none an alert.
		const std::string text = scratch::readFile(journal());
		EXPECT_EQ(scratch::readJournal(journal()).size(),
		          size_t(std::count(text.begin(), text.end(), '\n')))
		    << text;
		EXPECT_TRUE(alerts().empty()) << text;
	}
}

struct IgnoredCase : cases::Named {
	std::vector<std::string> wrapper;
	int signal;
	bool toTheGroup;
};

// A signal ignored when the host starts stays ignored, as the caller asked: nohup's SIGHUP, the
// SIGINT of a job that a shell put in the background. The run goes through every entry.
TEST_P(HostRun, ASignalIgnoredAtTheStartStaysIgnored)
{
	const Deliverable &deliverable = GetParam();
	const IgnoredCase cases[] = {
	    {{"hangUpUnderNohup"}, {"nohup"}, SIGHUP, false},
	    {{"interruptIgnoredInTheBackground"}, {"env", "--ignore-signal=INT"}, SIGINT, true},
	};
	for (const IgnoredCase &c : cases) {
		SCOPED_TRACE(c.name);
		scratch::Folder folder, tools;
		const std::string marks = tools / "started";
		const std::string go = tools / "go";
		const std::string tool = deliverables::archiver(deliverable.format);
		std::string real = "/usr/bin/" + tool;
		if (access(real.c_str(), X_OK) != 0)
			real = "/bin/" + tool;
		// The archiver notes that it runs and waits for the signal to have come.
		scratch::writeFile(tools / tool,
		                   "#!/bin/sh\necho $$ >> '" + marks + "'\nwhile [ ! -e '" + go +
		                       "' ]; do sleep 0.05; done\nexec '" + real + "' \"$@\"\n",
		                   0755);
		std::vector<std::string> argv = c.wrapper;
		argv.insert(argv.end(), {TRACKER_HOST, "--display", "none", deliverable.image, "--files"});
		for (const char *name : {"a", "b"}) {
			scratch::writeFile(folder / name, name);
			argv.push_back(folder / name);
		}
		const std::string errors = fWork / "stderr";
		const pid_t host = startJob(argv, settingsWith(home(), tools.path()), errors);
		ASSERT_GT(host, 0);
		const bool started = waitForLines(marks, 1, 20);
		kill(c.toTheGroup ? -host : host, c.signal);
		usleep(100000);
		scratch::writeFile(go, "");
		EXPECT_EQ(endOf(host, 60), 0) << scratch::readFile(errors);
		ASSERT_TRUE(started) << scratch::readFile(errors);
		for (const char *name : {"a", "b"})
			EXPECT_EQ(
			    deliverables::members(deliverable.format, folder / (name + deliverable.suffix)),
			    std::vector<std::string>{name});
		EXPECT_EQ(scratch::readFile(errors).find("stopped"), std::string::npos)
		    << scratch::readFile(errors);
	}
}

// Standard output and error piped into a program that has ended (`2>&1 | head -1`): the host
// goes on through every entry, drops what it cannot write (a missing path's name), and each
// archiver still makes its whole archive, starting with SIGPIPE at its default all the same.
TEST_P(HostRun, AStandardErrorThatNobodyReadsEndsNoRun)
{
	const Deliverable &deliverable = GetParam();
	scratch::Folder tools;
	const std::string tool = deliverables::archiver(deliverable.format);
	const std::string ignored = fWork / "ignored";
	std::string real = "/usr/bin/" + tool;
	if (access(real.c_str(), X_OK) != 0)
		real = "/bin/" + tool;
	scratch::writeFile(tools / tool,
	                   "#!/bin/sh\nsed -n 's/^SigIgn:[[:space:]]*//p' /proc/self/status >> '" +
	                       ignored + "'\nexec '" + real + "' \"$@\"\n",
	                   0755);
	const int kEntries = 200;
	// The missing path is named first, into the pipe.
	std::vector<std::string> argv = {TRACKER_HOST, "--display",      "none",    "--journal",
	                                 journal(),    GetParam().image, "--files", fFolder / "nosuch"};
	for (int i = 0; i < kEntries; i++) {
		const std::string name = "entry" + std::to_string(i);
		scratch::writeFile(fFolder / name, name);
		argv.push_back(fFolder / name);
	}
	std::vector<std::string> settings = {"HOME=" + home()};
	for (char **e = environ; *e != nullptr; e++)
		if (std::string(*e).rfind("PATH=", 0) != 0 && std::string(*e).rfind("HOME=", 0) != 0)
			settings.push_back(*e);
	const char *path = getenv("PATH");
	settings.push_back("PATH=" + tools.path() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));

	int ends[2];
	ASSERT_EQ(pipe(ends), 0);
	close(ends[0]);
	std::vector<char *> args = scratch::cArgs(argv), envs = scratch::cArgs(settings);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
	posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
	pid_t host = -1;
	const int spawned = posix_spawn(&host, args[0], &actions, nullptr, args.data(), envs.data());
	posix_spawn_file_actions_destroy(&actions);
	close(ends[1]);
	ASSERT_EQ(spawned, 0);
	int status = -1;
	ASSERT_EQ(waitpid(host, &status, 0), host);

	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
	const std::vector<json::Value> shown = alerts();
	ASSERT_EQ(shown.size(), 1u) << "the host's alert of the missing path alone";
	EXPECT_EQ(shown[0]["title"].str(), "tracker-host");
	int whole = 0;
	for (int i = 0; i < kEntries; i++) {
		const std::string name = "entry" + std::to_string(i);
		whole += deliverables::members(deliverable.format, fFolder / (name + deliverable.suffix)) ==
		         std::vector<std::string>{name};
	}
	EXPECT_EQ(whole, kEntries) << "archives made whole";
	std::istringstream lines(scratch::readFile(ignored));
	int seen = 0;
	for (std::string line; std::getline(lines, line); seen++)
		ASSERT_EQ(std::stoull(line, nullptr, 16) & (1ULL << (SIGPIPE - 1)), 0u)
		    << "an archiver started with SIGPIPE ignored";
	EXPECT_EQ(seen, kEntries);
}

INSTANTIATE_TEST_SUITE_P(Deliverables, HostRun, ::testing::ValuesIn(deliverables::all()),
                         cases::CaseName());

} // namespace
