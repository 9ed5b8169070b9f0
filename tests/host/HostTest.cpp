// tracker-host and the add-on image end to end: what process_refs gets, exit codes, the image
// itself.
#include "Scratch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace
{

struct Result {
	int status = -1; // exit status, or 128 + signal
	std::string out;
	std::string err;
};

std::vector<std::string> lines(const std::string &text)
{
	std::vector<std::string> result;
	std::istringstream in(text);
	for (std::string line; std::getline(in, line);)
		result.push_back(line);
	return result;
}

// A scratch folder with a home of its own; programs run there without LD_LIBRARY_PATH, so
// they find their libraries by their own RUNPATH alone.
class Host : public ::testing::Test
{
protected:
	void SetUp() override
	{
		char pattern[] = "/tmp/host-test-XXXXXX";
		ASSERT_NE(::mkdtemp(pattern), nullptr) << std::strerror(errno);
		fRoot = pattern;
		fHome = fRoot + "/home";
		fWork = fRoot + "/work";
		fRecord = fRoot + "/record";
		ASSERT_EQ(::mkdir(fHome.c_str(), 0755), 0);
		ASSERT_EQ(::mkdir(fWork.c_str(), 0755), 0);
		ASSERT_EQ(::mkdir((fWork + "/sub").c_str(), 0755), 0);
		scratch::writeFile(fWork + "/notes", "notes\n");
		scratch::writeFile(fRoot + "/elsewhere", "elsewhere\n");
		// work/deep/link leads to other/inner: "link/.." is other, not work/deep.
		ASSERT_EQ(::mkdir((fRoot + "/other").c_str(), 0755), 0);
		ASSERT_EQ(::mkdir((fRoot + "/other/inner").c_str(), 0755), 0);
		ASSERT_EQ(::mkdir((fWork + "/deep").c_str(), 0755), 0);
		ASSERT_EQ(::symlink("../../other/inner", (fWork + "/deep/link").c_str()), 0);
		ASSERT_EQ(::symlink("notes", (fWork + "/notes-link").c_str()), 0);
	}
	void TearDown() override { scratch::removeAll(fRoot); }

	Result run(const std::vector<std::string> &argv, const std::vector<std::string> &extra = {})
	{
		std::vector<std::string> environment;
		for (char **e = environ; *e != nullptr; e++) {
			const std::string setting = *e;
			const std::string name = setting.substr(0, setting.find('='));
			if (name != "LD_LIBRARY_PATH" && name != "HOME" && name.rfind("TEST_ADDON_", 0) != 0)
				environment.push_back(setting);
		}
		environment.push_back("HOME=" + fHome);
		environment.push_back("TEST_ADDON_RECORD=" + fRecord);
		environment.insert(environment.end(), extra.begin(), extra.end());

		std::vector<char *> args = scratch::cArgs(argv), env = scratch::cArgs(environment);

		const std::string out = fRoot + "/stdout";
		const std::string err = fRoot + "/stderr";
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
		posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
		                                 0644);
		posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
		                                 0644);
		posix_spawn_file_actions_addchdir_np(&actions, fWork.c_str());
		pid_t pid = 0;
		Result result;
		const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
		posix_spawn_file_actions_destroy(&actions);
		if (spawned != 0) {
			result.err = "cannot start " + argv[0] + ": " + std::strerror(spawned);
			return result;
		}
		int status = 0;
		while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
		}
		result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
		result.out = scratch::readFile(out);
		result.err = scratch::readFile(err);
		return result;
	}

	// Runs the host and gives the lines that the add-on recorded.
	std::vector<std::string> record(const std::vector<std::string> &hostArgs,
	                                const std::vector<std::string> &extra = {})
	{
		::unlink(fRecord.c_str());
		std::vector<std::string> argv = {TRACKER_HOST};
		argv.insert(argv.end(), hostArgs.begin(), hostArgs.end());
		const Result result = run(argv, extra);
		EXPECT_EQ(result.status, 0) << result.err;
		return lines(scratch::readFile(fRecord));
	}

	std::string fRoot, fHome, fWork, fRecord;
};

const char *const kImages[] = {TEST_ADDON, TEST_ADDON_TYPED};

TEST_F(Host, PassesTheFolderAndTheRefsInOrder)
{
	for (const char *image : kImages) {
		SCOPED_TRACE(image);
		const std::vector<std::string> got =
		    record({image, fWork, "notes", fRoot + "/elsewhere", "missing", "sub", "notes"});
		const std::vector<std::string> want = {
		    "start-up constructors ran",
		    "thread own",
		    "folder " + fWork,
		    "ref " + fWork + "/notes",
		    "ref " + fRoot + "/elsewhere",
		    "ref " + fWork + "/missing",
		    "ref " + fWork + "/sub",
		    "ref " + fWork + "/notes",
		};
		ASSERT_GE(got.size(), 3u);
		EXPECT_EQ(std::vector<std::string>(got.begin(), got.end() - 3), want);
	}
}

TEST_F(Host, FolderAndEntriesAsTheUserNamesThem)
{
	struct Case {
		const char *what;
		std::vector<std::string> args; // after the add-on
		std::vector<std::string> want; // the lines between the thread line and the last three
	};
	const Case cases[] = {
	    {"no entry gives no refs field", {fWork}, {"folder " + fWork, "refs none"}},
	    {"a relative folder, from the working folder",
	     {".", "notes"},
	     {"folder " + fWork, "ref " + fWork + "/notes"}},
	    {"a plain file as the folder",
	     {fWork + "/notes"},
	     {"folder " + fWork + "/notes", "refs none"}},
	    {"a missing folder in an existing one",
	     {fWork + "/gone"},
	     {"folder " + fWork + "/gone", "refs none"}},
	    {"an entry with a path below the folder",
	     {fRoot, "work/sub"},
	     {"folder " + fRoot, "ref " + fWork + "/sub"}},
	    {"a link's \"..\" as the folder is the target's parent",
	     {"deep/link/..", "notes"},
	     {"folder " + fRoot + "/other", "ref " + fRoot + "/other/notes"}},
	    {"a link's \"..\" inside an entry",
	     {fWork, "deep/link/../notes"},
	     {"folder " + fWork, "ref " + fRoot + "/other/notes"}},
	    {"an entry that is a link stays the link",
	     {fWork, "notes-link", "deep/link"},
	     {"folder " + fWork, "ref " + fWork + "/notes-link", "ref " + fWork + "/deep/link"}},
	    {"a folder given with a trailing slash",
	     {"sub/"},
	     {"folder " + fWork + "/sub", "refs none"}},
	    {"a link to a folder with a trailing slash is the folder",
	     {fWork, "deep/link/"},
	     {"folder " + fWork, "ref " + fRoot + "/other/inner"}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		std::vector<std::string> args = {TEST_ADDON};
		args.insert(args.end(), c.args.begin(), c.args.end());
		std::vector<std::string> got = record(args);
		ASSERT_GE(got.size(), 5u);
		EXPECT_EQ(std::vector<std::string>(got.begin() + 2, got.end() - 3), c.want);
	}
}

// Each run of the add-on, as the lines between its thread line and its last three.
std::vector<std::vector<std::string>> runsOf(const std::vector<std::string> &record)
{
	std::vector<std::vector<std::string>> runs;
	for (const std::string &line : record) {
		if (line.rfind("start-up ", 0) == 0)
			runs.emplace_back();
		else if (!runs.empty())
			runs.back().push_back(line);
	}
	for (std::vector<std::string> &run : runs) {
		if (run.size() < 4)
			continue;
		run = std::vector<std::string>(run.begin() + 1, run.end() - 3);
	}
	return runs;
}

TEST_F(Host, FilesRunOncePerFolderInFirstSeenOrder)
{
	struct Case {
		const char *what;
		std::vector<std::string> paths; // after --files
		std::vector<std::vector<std::string>> want;
	};
	const Case cases[] = {
	    {"two folders interleaved",
	     {"notes", fRoot + "/elsewhere", "sub", "./notes-link"},
	     {{"folder " + fWork, "ref " + fWork + "/notes", "ref " + fWork + "/sub",
	       "ref " + fWork + "/notes-link"},
	      {"folder " + fRoot, "ref " + fRoot + "/elsewhere"}}},
	    {"one folder reached two ways",
	     {"sub/x", fWork + "/sub/../sub/y", "deep/../sub/z"},
	     {{"folder " + fWork + "/sub", "ref " + fWork + "/sub/x", "ref " + fWork + "/sub/y",
	       "ref " + fWork + "/sub/z"}}},
	    {"a link's \"..\" is the target's parent",
	     {"deep/link/../notes", "deep/link"},
	     {{"folder " + fRoot + "/other", "ref " + fRoot + "/other/notes"},
	      {"folder " + fWork + "/deep", "ref " + fWork + "/deep/link"}}},
	    {"a link to a folder with a trailing slash is the folder, in its own folder",
	     {"deep/link/", "deep/link"},
	     {{"folder " + fRoot + "/other", "ref " + fRoot + "/other/inner"},
	      {"folder " + fWork + "/deep", "ref " + fWork + "/deep/link"}}},
	    {"the folder itself, as . and with a slash",
	     {".", "sub/"},
	     {{"folder " + fRoot, "ref " + fWork}, {"folder " + fWork, "ref " + fWork + "/sub"}}},
	    {"what looks like an option is a path",
	     {"--shift", "-"},
	     {{"folder " + fWork, "ref " + fWork + "/--shift", "ref " + fWork + "/-"}}},
	    {"nothing selected: one run in the working folder", {}, {{"folder " + fWork, "refs none"}}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		std::vector<std::string> args = {TEST_ADDON, "--files"};
		args.insert(args.end(), c.paths.begin(), c.paths.end());
		const std::vector<std::string> got = record(args);
		EXPECT_EQ(runsOf(got), c.want);
		for (const std::string &line : got) {
			if (line.rfind("modifiers", 0) == 0) {
				EXPECT_EQ(line, "modifiers 0");
			}
		}
	}
}

TEST_F(Host, LaunchOptionsReachThePlatform)
{
	struct Case {
		std::vector<std::string> options;
		std::vector<std::string> want; // the record's last lines
	};
	const Case cases[] = {
	    {{}, {"computer on 1", "screen 0 0 1023 767", "modifiers 0"}},
	    {{"--shift"}, {"computer on 1", "screen 0 0 1023 767", "modifiers 1"}},
	    {{"--control"}, {"computer on 1", "screen 0 0 1023 767", "modifiers 4"}},
	    {{"--control", "--shift"}, {"computer on 1", "screen 0 0 1023 767", "modifiers 5"}},
	    {{"--power-off", "--screen", "640x480"},
	     {"computer on 0", "screen 0 0 639 479", "modifiers 0"}},
	};
	for (const Case &c : cases) {
		std::vector<std::string> args = c.options;
		args.insert(args.end(), {TEST_ADDON, fWork, "notes"});
		const std::vector<std::string> got = record(args);
		ASSERT_GE(got.size(), 3u);
		EXPECT_EQ(std::vector<std::string>(got.end() - 3, got.end()), c.want) << c.options.size();
	}
}

TEST_F(Host, ExitStatusAndMessageOfEachFailure)
{
	scratch::writeFile(fWork + "/text", "not an image\n", 0755);
	struct Case {
		const char *what;
		std::vector<std::string> args;
		int status;
		std::string inMessage; // found in the standard error
	};
	const Case cases[] = {
	    {"not an image", {fWork + "/text", fWork}, 1, fWork + "/text"},
	    {"no process_refs", {NO_PROCESS_REFS, fWork}, 1, "process_refs"},
	    {"no such add-on", {fWork + "/none", fWork}, 1, fWork + "/none"},
	    {"no such add-on installed", {"None", fWork}, 1, "None"},
	    {"unknown option", {"--bogus", TEST_ADDON, fWork}, 2, "usage:"},
	    {"folder whose parent does not exist",
	     {TEST_ADDON, fWork + "/a/b"},
	     2,
	     "launch folder " + fWork + "/a/b: no folder " + fWork + "/a\n"},
	    {"entry whose folder does not exist",
	     {TEST_ADDON, fWork, "a/b"},
	     2,
	     "no folder " + fWork + "/a\n"},
	    {"entry of a missing launch folder",
	     {TEST_ADDON, fWork + "/gone", "x"},
	     2,
	     "no launch folder " + fWork + "/gone\n"},
	    {"entry below a file", {TEST_ADDON, fWork, "notes/x"}, 2, fWork + "/notes is not a folder"},
	    {"path whose folder does not exist",
	     {TEST_ADDON, "--files", "notes", "a/b"},
	     2,
	     "no folder " + fWork + "/a\n"},
	    {"the root as a path", {TEST_ADDON, "--files", "/"}, 2, "root folder"},
	    {"a file with a trailing slash",
	     {TEST_ADDON, "--files", "notes/"},
	     2,
	     fWork + "/notes is not a folder"},
	    {"a folder of the add-on's name is no add-on",
	     {"sub", fWork},
	     1,
	     "no add-on sub is installed"},
	    {"journal that cannot be opened",
	     {"--journal", fRoot + "/none/journal", TEST_ADDON, fWork},
	     2,
	     "journal " + fRoot + "/none/journal"},
	    {"integrate with more", {"--integrate", "x"}, 2, "usage:"},
	    {"system menus with a relative folder", {"--system-menus", "share", "/bin/x"}, 2, "usage:"},
	    {"no folder", {TEST_ADDON}, 2, "usage:"},
	    {"nothing", {}, 2, "usage:"},
	    {"answer not a button", {"--answer", "x", TEST_ADDON, fWork}, 2, "--answer"},
	    {"screen not WxH", {"--screen", "1024", TEST_ADDON, fWork}, 2, "--screen"},
	    {"list with more", {"--list", "x"}, 2, "usage:"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		::unlink(fRecord.c_str());
		std::vector<std::string> argv = {TRACKER_HOST};
		argv.insert(argv.end(), c.args.begin(), c.args.end());
		const Result result = run(argv);
		EXPECT_EQ(result.status, c.status) << result.err;
		EXPECT_NE(result.err.find(c.inMessage), std::string::npos) << result.err;
		if (c.status == 1) {
			EXPECT_EQ(lines(result.err).size(), 1u) << result.err;
		}
		if (c.status != 0) {
			EXPECT_NE(::access(fRecord.c_str(), F_OK), 0) << "the add-on ran";
			EXPECT_EQ(result.err.rfind("tracker-host: ", 0), 0u) << result.err;
		}
	}
	const Result help = run({TRACKER_HOST, "--help"});
	EXPECT_EQ(help.status, 0);
	EXPECT_EQ(help.out.rfind("usage: tracker-host", 0), 0u) << help.out;
}

TEST_F(Host, ImageRunsByItself)
{
	for (const char *image : kImages) {
		const Result result = run({image});
		EXPECT_EQ(result.status, 0) << image << ": " << result.err;
		EXPECT_EQ(result.out, "test add-on: constructors ran\n") << image;
	}
}

std::string tool(const std::string &command)
{
	std::string output;
	FILE *pipe = ::popen((command + " 2>&1").c_str(), "r");
	if (pipe == nullptr)
		return output;
	char buffer[512];
	while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
		output += buffer;
	::pclose(pipe);
	return output;
}

TEST_F(Host, ImageIsAnAddOnSharedObject)
{
	for (const char *image : kImages) {
		SCOPED_TRACE(image);
		const std::string dynamic = tool(std::string(READELF) + " -d '" + image + "'");
		EXPECT_NE(dynamic.find("Library soname: [_APP_]"), std::string::npos) << dynamic;
		for (const char *lib :
		     {"libbe.so", "libroot.so", "libtracker.so", "libtextencoding.so", "libnet.so"})
			EXPECT_NE(dynamic.find(std::string("Shared library: [") + lib + "]"), std::string::npos)
			    << lib;
		EXPECT_NE(dynamic.find(std::string("Library runpath: [") + BUILD_LIB_DIR),
		          std::string::npos)
		    << dynamic;

		const std::string headers = tool(std::string(READELF) + " -h -l '" + image + "'");
		EXPECT_NE(headers.find("DYN (Shared object file)"), std::string::npos) << headers;
		EXPECT_NE(headers.find("Requesting program interpreter"), std::string::npos) << headers;

		std::vector<std::string> exported =
		    lines(tool(std::string(NM) + " -D --defined-only '" + image + "'"));
		ASSERT_EQ(exported.size(), 1u) << "exports beside process_refs";
		EXPECT_NE(exported[0].find(" T process_refs"), std::string::npos) << exported[0];
	}
}

TEST_F(Host, InstalledImageRunsLoadsAndIsListed)
{
	EXPECT_EQ(run({TRACKER_HOST, "--list"}).out, "") << "nothing installed yet";

	const std::string folder = fHome + "/config/add-ons/Tracker";
	ASSERT_EQ(tool("mkdir -p '" + folder + "'"), "");
	// A copy of the built image, moved in as the install moves it.
	for (const char *name : {"TestAddOn", "Other"}) {
		const std::string copy = fRoot + "/" + name;
		std::ifstream in(TEST_ADDON_TYPED, std::ios::binary);
		std::ofstream out(copy, std::ios::binary);
		out << in.rdbuf();
		out.close();
		ASSERT_EQ(::chmod(copy.c_str(), 0755), 0);
		ASSERT_EQ(::rename(copy.c_str(), (folder + "/" + name).c_str()), 0);
	}
	ASSERT_EQ(::mkdir((folder + "/a folder").c_str(), 0755), 0);

	const Result listed = run({TRACKER_HOST, "--list"});
	EXPECT_EQ(listed.status, 0) << listed.err;
	EXPECT_EQ(listed.out, "Other\t" + folder + "/Other\nTestAddOn\t" + folder + "/TestAddOn\n");

	const Result itself = run({folder + "/TestAddOn"});
	EXPECT_EQ(itself.status, 0) << itself.err;
	EXPECT_EQ(itself.out, "test add-on: constructors ran\n");

	const std::vector<std::string> got = record({"TestAddOn", fWork, "notes"});
	ASSERT_GE(got.size(), 4u);
	EXPECT_EQ(got[2], "folder " + fWork);
	EXPECT_EQ(got[3], "ref " + fWork + "/notes");
}

// The window's thread and the add-on's thread meet at the window's lock.
TEST_F(Host, WindowAndAlertOfTheAddOnGoToTheJournal)
{
	const std::string journal = fRoot + "/journal";
	const std::vector<std::string> got =
	    record({"--journal", journal, "--answer", "1", TEST_ADDON, fWork, "notes"},
	           {"TEST_ADDON_WINDOW=1"});
	ASSERT_GE(got.size(), 2u);
	EXPECT_EQ(got[got.size() - 2], "answer 1");
	EXPECT_EQ(got.back(), "window thread ended");

	// What the journal shows, in order: the window, its text, the alert and its answer, the close.
	const std::vector<std::string> events = lines(scratch::readFile(journal));
	const std::vector<std::vector<std::string>> wanted = {
	    {"{\"event\":\"window-shown\"", "\"title\":\"Test Window\"", "\"class\":\"BTextControl\""},
	    {"{\"event\":\"text\"", "\"text\":\"hello\""},
	    {"{\"event\":\"alert\"", "\"text\":\"Which one?\"", "\"answer\":1"},
	    {"{\"event\":\"window-closed\"", "\"title\":\"Test Window\""},
	};
	ASSERT_EQ(events.size(), wanted.size()) << scratch::readFile(journal);
	for (size_t i = 0; i < wanted.size(); i++)
		for (const std::string &part : wanted[i])
			EXPECT_NE(events[i].find(part), std::string::npos) << part << " in " << events[i];
}

} // namespace
