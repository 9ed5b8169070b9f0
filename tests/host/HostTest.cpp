// tracker-host and the add-on image end to end: what process_refs gets, exit codes, the image
// itself.
#include "FileManagers.h"
#include "ManualPage.h"
#include "ProductVersion.h"
#include "Scratch.h"
#include "host/InstallLayout.h"

#include <DisplayKinds.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves the declaration of environ to the program. run() walks it, up to its closing null
// pointer, to build the environment of the programs it starts.
extern char **environ;

namespace
{

// What run() brings back. A program killed by signal 9 gives status 137, and status stays -1 where
// the program could not be started at all; err then holds the reason instead of the program's own
// output.
struct Result {
	// Starting at -1 keeps a failed start apart from every real outcome, since exit statuses and
	// 128 + signal are never negative.
	int status = -1; // exit status, or 128 + signal
	std::string out;
	std::string err;
};

std::vector<std::string> lines(const std::string &text)
{
	// getline drops the line ends, and a closing line break starts no further line: "a\n\nb\n"
	// gives "a", "" and "b". An empty text gives an empty vector, so callers check for that before
	// they read element 0.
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
	// Builds the same tree for every test. A failed ASSERT here returns at once, and googletest
	// then skips the test's body but still calls TearDown. The paths are set before the folders
	// are made, because the later steps are built on them.
	void SetUp() override
	{
		// mkdtemp writes the chosen name over the six X's in place, so the pattern has to be a
		// writable array and not a pointer to a literal.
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
		// A relative link target counts from the folder that holds the link: from work/deep,
		// "../../other/inner" climbs to the root of the scratch folder and goes down into
		// other/inner.
		ASSERT_EQ(::symlink("../../other/inner", (fWork + "/deep/link").c_str()), 0);
		ASSERT_EQ(::symlink("notes", (fWork + "/notes-link").c_str()), 0);
		// Each file holds its own name. "--shift" and "-" are real files so that the cases with
		// "--" can tell a path that looks like an option from the option itself.
		for (const char *name : {"sub/x", "sub/y", "sub/z", "--shift", "-"})
			scratch::writeFile(fWork + "/" + name, name);
		// The same name as work/notes with another content and folder: "deep/link/../notes" must
		// end here. Folding the ".." away as text would give work/deep/notes, which does not
		// exist.
		scratch::writeFile(fRoot + "/other/notes", "other notes\n");
	}
	void TearDown() override { scratch::removeAll(fRoot); }

	// Starts argv[0] in fWork, waits for its end and gives its status and output. argv[0] has to
	// be a path, since posix_spawn does not search PATH. Output goes to files rather than pipes,
	// so a program with much to say cannot block while the test waits; each run truncates the
	// files of the one before.
	Result run(const std::vector<std::string> &argv, const std::vector<std::string> &extra = {})
	{
		std::vector<std::string> environment;
		for (char **e = environ; *e != nullptr; e++) {
			const std::string setting = *e;
			const std::string name = setting.substr(0, setting.find('='));
			// HOME is dropped before the new one is added, because getenv gives the first of two
			// equal names and the inherited one would win. Inherited TEST_ADDON_ settings go too,
			// so a test's add-on sees only what the test hands it. The rfind with position 0 is a
			// test for a prefix.
			if (name != "LD_LIBRARY_PATH" && name != "HOME" && name.rfind("TEST_ADDON_", 0) != 0)
				environment.push_back(setting);
		}
		environment.push_back("HOME=" + fHome);
		environment.push_back("TEST_ADDON_RECORD=" + fRecord);
		// The caller's settings come last. A name that is still in the inherited part would stand
		// before them, which the TEST_ADDON_ names cannot do after the loop above.
		environment.insert(environment.end(), extra.begin(), extra.end());

		std::vector<char *> args = scratch::cArgs(argv), env = scratch::cArgs(environment);

		const std::string out = fRoot + "/stdout";
		const std::string err = fRoot + "/stderr";
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		// With /dev/null as its standard input a program reads an immediate end instead of waiting
		// at a terminal. A test that needs input has to make its own pipe, as the one for
		// --files-from does through a shell.
		posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
		posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
		                                 0644);
		posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
		                                 0644);
		// Only the child changes folder; the test process stays where it is. This is why the tests
		// can give relative paths such as "notes" or "./text" and expect them below fWork.
		posix_spawn_file_actions_addchdir_np(&actions, fWork.c_str());
		pid_t pid = 0;
		Result result;
		// posix_spawn returns the error number itself and does not promise to set errno, so the
		// message below is made from the returned value.
		const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
		posix_spawn_file_actions_destroy(&actions);
		if (spawned != 0) {
			result.err = "cannot start " + argv[0] + ": " + std::strerror(spawned);
			return result;
		}
		int status = 0;
		// A wait interrupted by a signal is started again. Leaving the loop at that point would
		// decode a status that is still 0, which reads as a normal exit with 0.
		while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
		}
		// The two halves follow the shell's convention: exit(3) gives 3, and an end by signal 15
		// gives 143.
		result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
		result.out = scratch::readFile(out);
		result.err = scratch::readFile(err);
		return result;
	}

	// Runs the host, expecting status, and gives the lines that the add-on recorded.
	std::vector<std::string> record(const std::vector<std::string> &hostArgs,
	                                const std::vector<std::string> &extra = {}, int status = 0)
	{
		::unlink(fRecord.c_str());
		// The record was removed just above, so no line of an earlier run can pass for one of this
		// run. One call of the host may launch the add-on several times, and all those launches
		// add to the same record; runsOf takes them apart again.
		std::vector<std::string> argv = {TRACKER_HOST};
		argv.insert(argv.end(), hostArgs.begin(), hostArgs.end());
		const Result result = run(argv, extra);
		// EXPECT and not ASSERT, because ASSERT can only be used in a function that returns
		// nothing. After a wrong status the caller still gets the record and goes on to compare
		// it.
		EXPECT_EQ(result.status, status) << result.err;
		return lines(scratch::readFile(fRecord));
	}

	// Gives the whole scratch folder to nobody, whom scratch::answerWithoutRights becomes where
	// the test runs as root (whom no permission stops).
	void giveAwayTheScratchFolder()
	{
		// An ordinary user already owns the folder and is held by its mode bits, so there is
		// nothing to give away. The ASSERT inside leaves only this helper, not the test that
		// called it.
		if (::geteuid() == 0) {
			ASSERT_TRUE(scratch::giveToNobody(fRoot)) << std::strerror(errno);
		}
	}

	// fRoot holds everything and is what TearDown removes; fHome becomes HOME and fWork the
	// working folder of each program. fRecord is only a name until an add-on writes to it: several
	// tests take the mere existence of the file as the sign that the add-on ran.
	std::string fRoot, fHome, fWork, fRecord;
};

// The tests that loop over this list expect exactly the same of both images; SCOPED_TRACE or the
// failure message says which one failed.
const char *const kImages[] = {TEST_ADDON, TEST_ADDON_TYPED};

// "notes" is given twice and must arrive twice: refs are neither merged nor sorted. An absolute
// entry outside the launch folder is handed over as it is, beside the ones that count from the
// folder.
TEST_F(Host, PassesTheFolderAndTheRefsInOrder)
{
	for (const char *image : kImages) {
		SCOPED_TRACE(image);
		const std::vector<std::string> got =
		    record({image, fWork, "notes", fRoot + "/elsewhere", "sub", "notes"});
		const std::vector<std::string> want = {
		    "start-up constructors ran",
		    "thread own",
		    "folder " + fWork,
		    "ref " + fWork + "/notes",
		    "ref " + fRoot + "/elsewhere",
		    "ref " + fWork + "/sub",
		    "ref " + fWork + "/notes",
		};
		// Stops the test before end() - 3 could point ahead of begin(). The three lines cut off
		// tell the computer, the screen and the modifiers, which have a test of their own.
		ASSERT_GE(got.size(), 3u);
		EXPECT_EQ(std::vector<std::string>(got.begin(), got.end() - 3), want);
	}
}

TEST_F(Host, FolderAndEntriesAsTheUserNamesThem)
{
	// One launch form with a folder and its entries. args follows the add-on on the command line,
	// and want leaves out what is the same in each case.
	struct Case {
		const char *what;
		std::vector<std::string> args; // after the add-on
		std::vector<std::string> want; // the lines between the thread line and the last three
	};
	// Several cases turn on when a link is followed. "deep/link/.." goes to other/inner first and
	// from there up to other, while "deep/link" as an entry remains the link's own path. A
	// trailing slash, as in "deep/link/", asks for the folder behind the link and so gives
	// other/inner.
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
		// Two lines are cut in front and three at the end, so five is the least that keeps the
		// range in order. For the first case seven lines arrive, and "folder" and "refs none" are
		// what remains.
		ASSERT_GE(got.size(), 5u);
		EXPECT_EQ(std::vector<std::string>(got.begin() + 2, got.end() - 3), c.want);
	}
}

// Each run of the add-on, as the lines between its thread line and its last three.
std::vector<std::vector<std::string>> runsOf(const std::vector<std::string> &record)
{
	// Groups the record by its "start-up" lines: each one opens a new group and is not kept
	// itself, and anything ahead of the first is dropped. An empty record gives no group at all,
	// which differs from one run without refs.
	std::vector<std::vector<std::string>> runs;
	for (const std::string &line : record) {
		if (line.rfind("start-up ", 0) == 0)
			runs.emplace_back();
		else if (!runs.empty())
			runs.back().push_back(line);
	}
	for (std::vector<std::string> &run : runs) {
		// One line in front and three at the end are about to go. A shorter group, as from an
		// add-on that stopped halfway, stays whole, so the comparison fails and shows what was
		// there.
		if (run.size() < 4)
			continue;
		// Thread, folder, "refs none", computer, screen and modifiers become just folder and "refs
		// none".
		run = std::vector<std::string>(run.begin() + 1, run.end() - 3);
	}
	return runs;
}

// With --files no launch folder is given: each path's own folder is the launch folder, and the
// paths of one folder share one run. The runs stand in the order in which their folders first turn
// up, and the refs in a run keep the order of the arguments.
TEST_F(Host, FilesRunOncePerFolderInFirstSeenOrder)
{
	struct Case {
		const char *what;
		std::vector<std::string> paths; // after --files
		std::vector<std::vector<std::string>> want;
	};
	// In the first case the folders come as work, root, work, work. That makes two runs, work
	// first with three refs, although elsewhere was named second. For "." the path is the working
	// folder itself, so its run is in the folder above it.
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
	    {"after \"--\", what looks like an option is a path",
	     {"--", "--shift", "-"},
	     {{"folder " + fWork, "ref " + fWork + "/--shift", "ref " + fWork + "/-"}}},
	    {"nothing selected: one run in the working folder", {}, {{"folder " + fWork, "refs none"}}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		std::vector<std::string> args = {TEST_ADDON, "--files"};
		args.insert(args.end(), c.paths.begin(), c.paths.end());
		const std::vector<std::string> got = record(args);
		EXPECT_EQ(runsOf(got), c.want);
		// runsOf has cut the modifiers line away, so it is looked at here. In the "--" case it
		// proves that "--shift" was taken as a path only and did not press the key as well.
		for (const std::string &line : got) {
			if (line.rfind("modifiers", 0) == 0) {
				EXPECT_EQ(line, "modifiers 0");
			}
		}
	}
}

// A list of paths from a file or a pipe selects them as --files does, in their order after the
// arguments' own; a NUL-ended list takes any name, one with a line break in it as well.
TEST_F(Host, FilesFromReadsTheSelectionFromAFileOrAPipe)
{
	scratch::writeFile(fWork + "/two\nlines", "two lines\n");
	// The last line has no line break on purpose, so the end of the file must end a path too.
	scratch::writeFile(fRoot + "/list", "notes\n" + fRoot + "/elsewhere\nsub/x");
	// The length is given because a string made from a bare literal would stop at the first NUL.
	// It counts 9 characters and a NUL for the first path, then 5 and a NUL for the second: 16.
	scratch::writeFile(fRoot + "/nul-list", std::string("two\nlines\0sub/y\0", 16));
	struct Case {
		const char *what;
		std::vector<std::string> args; // after the add-on
		std::vector<std::vector<std::string>> want;
	};
	// In the first case "sub" stands after the list on the command line, yet its ref comes first
	// in the run of the working folder: the arguments' own paths go before those of the list.
	const Case cases[] = {
	    {"lines of a file, the last one without its end, after the arguments",
	     {"--files-from", fRoot + "/list", "sub"},
	     {{"folder " + fWork, "ref " + fWork + "/sub", "ref " + fWork + "/notes"},
	      {"folder " + fRoot, "ref " + fRoot + "/elsewhere"},
	      {"folder " + fWork + "/sub", "ref " + fWork + "/sub/x"}}},
	    {"paths ended by NUL",
	     {"--null", "--files-from=" + fRoot + "/nul-list"},
	     // The record holds the name whole, on two of its lines.
	     {{"folder " + fWork, "ref " + fWork + "/two", "lines"},
	      {"folder " + fWork + "/sub", "ref " + fWork + "/sub/y"}}},
	    {"-0 with the standard input, from a pipe",
	     {"-0", "--files-from", "-"},
	     {{"folder " + fWork, "ref " + fWork + "/notes", "ref " + fWork + "/--shift"}}},
	    {"an empty list selects nothing, as --files alone",
	     {"--files-from", "/dev/null"},
	     {{"folder " + fWork, "refs none"}}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		::unlink(fRecord.c_str());
		// The shell takes the argument after its script as $0, here the host, and the rest as
		// "$@", quoted so that each stays one argument. Every case gets the pipe, but only the one
		// with "-" reads it. A pipeline ends with the status of its last command, and exec makes
		// that the host, so result.status is the host's own.
		std::vector<std::string> argv = {"/bin/sh", "-c",
		                                 "printf 'notes\\0--shift\\0' | exec \"$0\" \"$@\"",
		                                 TRACKER_HOST, TEST_ADDON};
		argv.insert(argv.end(), c.args.begin(), c.args.end());
		const Result result = run(argv);
		EXPECT_EQ(result.status, 0) << result.err;
		EXPECT_EQ(runsOf(lines(scratch::readFile(fRecord))), c.want);
	}
}

// A list's failures are told as the arguments' are: a missing path is named and left out, and a
// list that cannot be read, or that holds no path where one should be, runs nothing.
TEST_F(Host, FilesFromTellsWhatItCannotTake)
{
	// Beside the status and message, runs tells whether a usable selection remained. A missing
	// path costs only itself, while a malformed list stops the launch even where good paths stand
	// before the bad one.
	struct Case {
		const char *what;
		std::string list; // what the list file holds
		std::vector<std::string> options;
		int status;
		std::string message; // the first line on the standard error
		bool runs;
	};
	const Case cases[] = {
	    {"a missing path",
	     "nosuch.txt\nnotes\n",
	     {},
	     3,
	     "nosuch.txt: No such file or directory",
	     true},
	    {"an empty line", "notes\n\nsub\n", {}, 2, "line 2 of LIST is empty", false},
	    {"an empty path",
	     std::string("notes\0\0", 7),
	     {"--null"},
	     2,
	     "path 2 of LIST is empty",
	     false},
	    {"a NUL in a line",
	     std::string("notes\0sub\0", 10),
	     {},
	     2,
	     "line 1 of LIST holds a NUL byte (for paths ended by NUL, give --null)",
	     false},
	    {"no list",
	     "",
	     {"--files-from", "/nonexistent/list"},
	     1,
	     "cannot read the paths from /nonexistent/list: No such file or directory",
	     false},
	    {"--null without a list",
	     "",
	     {"--null", "--files"},
	     2,
	     "--null goes with --files-from",
	     false},
	};
	const std::string list = fRoot + "/list";
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		::unlink(fRecord.c_str());
		scratch::writeFile(list, c.list);
		std::vector<std::string> argv = {TRACKER_HOST, TEST_ADDON};
		argv.insert(argv.end(), c.options.begin(), c.options.end());
		// An empty list marks the cases that bring their own options, so the list file is not
		// added to them. The file is still written, but the host is not told of it.
		if (c.list != "")
			argv.insert(argv.end(), {"--files-from", list});
		const Result result = run(argv);
		EXPECT_EQ(result.status, c.status) << result.err;
		std::string message = c.message;
		// The table cannot know the scratch folder's name, so LIST stands for the list's path and
		// is replaced here, once, by its four letters.
		if (message.find("LIST") != std::string::npos)
			message.replace(message.find("LIST"), 4, list);
		const std::vector<std::string> err = lines(result.err);
		ASSERT_FALSE(err.empty());
		EXPECT_EQ(err[0], "tracker-host: " + message);
		EXPECT_EQ(::access(fRecord.c_str(), F_OK) == 0, c.runs) << "whether the add-on ran";
	}
}

// More paths than the system lets a command line hold: all selected, in their order.
TEST_F(Host, FilesFromTakesMorePathsThanACommandLineHolds)
{
	// The long name makes each path longer, so that fewer files are needed to pass the limit.
	const std::string folder = fWork + "/a-folder-whose-name-makes-every-path-longer-than-most";
	ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
	const long limit = ::sysconf(_SC_ARG_MAX);
	std::string list;
	int count = 0;
	// Adds paths until the list alone is more than 4096 bytes over the limit; count ends as the
	// number of files made. With a limit of 2097152 bytes and about 90 bytes for each path that is
	// some 23,000 files. O_EXCL makes a name used twice fail instead of passing unseen.
	for (; list.size() <= static_cast<size_t>(limit) + 4096; count++) {
		const std::string name = "entry" + std::to_string(count);
		const int fd = ::open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
		ASSERT_GE(fd, 0) << std::strerror(errno);
		::close(fd);
		list += folder + "/" + name + '\0';
	}
	scratch::writeFile(fRoot + "/list", list);
	const std::vector<std::string> got =
	    record({TEST_ADDON, "--null", "--files-from", fRoot + "/list"});
	const std::vector<std::vector<std::string>> runs = runsOf(got);
	ASSERT_EQ(runs.size(), 1u);
	// All files lie in one folder, so there must be one run, holding the folder line and one ref
	// for each path. This is an ASSERT because the loop below indexes up to count.
	ASSERT_EQ(runs[0].size(), static_cast<size_t>(count) + 1);
	EXPECT_EQ(runs[0][0], "folder " + folder);
	for (int i = 0; i < count; i++)
		if (runs[0][i + 1] != "ref " + folder + "/entry" + std::to_string(i)) {
			// Stops at the first wrong entry: one path lost early would shift all those after it
			// and report each of them.
			ADD_FAILURE() << "entry " << i << " is " << runs[0][i + 1];
			break;
		}
}

TEST_F(Host, OptionsStandAnywhereBeforeTheDoubleDash)
{
	// What the add-on sees when no option changes it. The screen is told as a frame with inclusive
	// edges, so a size of 1024x768 ends at 1023 and 767, and --screen=640x480 below ends at 639
	// and 479.
	const std::vector<std::string> plain = {"computer on 1", "screen 0 0 1023 767"};
	struct Case {
		const char *what;
		std::vector<std::string> args;
		std::vector<std::string> want; // the record from the folder line on
	};
	// The modifiers line is a sum: --shift gives 1, --control 4, and both together 5. Options may
	// stand between the operands, whose order alone decides their meaning: the first is the
	// add-on, the next is the launch folder, or a path where --files is given. Only after "--"
	// does "--shift" become an operand.
	const Case cases[] = {
	    {"no option",
	     {TEST_ADDON, fWork, "notes"},
	     {"folder " + fWork, "ref " + fWork + "/notes", plain[0], plain[1], "modifiers 0"}},
	    {"options first",
	     {"--control", "--shift", TEST_ADDON, fWork, "notes"},
	     {"folder " + fWork, "ref " + fWork + "/notes", plain[0], plain[1], "modifiers 5"}},
	    {"an option after the entries",
	     {TEST_ADDON, fWork, "notes", "--control"},
	     {"folder " + fWork, "ref " + fWork + "/notes", plain[0], plain[1], "modifiers 4"}},
	    {"an option after the paths of --files",
	     {TEST_ADDON, "--files", "notes", "--shift"},
	     {"folder " + fWork, "ref " + fWork + "/notes", plain[0], plain[1], "modifiers 1"}},
	    {"an option between the add-on and --files",
	     {TEST_ADDON, "--shift", "--files", "notes"},
	     {"folder " + fWork, "ref " + fWork + "/notes", plain[0], plain[1], "modifiers 1"}},
	    {"--files before the add-on",
	     {"--files", TEST_ADDON, "notes", "sub"},
	     {"folder " + fWork, "ref " + fWork + "/notes", "ref " + fWork + "/sub", plain[0], plain[1],
	      "modifiers 0"}},
	    {"values after \"=\"",
	     {"--screen=640x480", "--display=none", "--power-off", TEST_ADDON, fWork},
	     {"folder " + fWork, "refs none", "computer on 0", "screen 0 0 639 479", "modifiers 0"}},
	    {"a value as the next argument, between the operands",
	     {TEST_ADDON, "--screen", "640x480", fWork},
	     {"folder " + fWork, "refs none", plain[0], "screen 0 0 639 479", "modifiers 0"}},
	    {"after \"--\", entries that look like options",
	     {"--shift", TEST_ADDON, fWork, "--", "--shift", "-"},
	     {"folder " + fWork, "ref " + fWork + "/--shift", "ref " + fWork + "/-", plain[0], plain[1],
	      "modifiers 1"}},
	    {"\"--\" before the add-on",
	     {"--", TEST_ADDON, "sub"},
	     {"folder " + fWork + "/sub", "refs none", plain[0], plain[1], "modifiers 0"}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const std::vector<std::string> got = record(c.args);
		ASSERT_GE(got.size(), 2u);
		// Only the start-up and thread lines are cut here. Unlike in the other tests the last
		// three lines stay, as they are what the options change.
		EXPECT_EQ(std::vector<std::string>(got.begin() + 2, got.end()), c.want);
	}
}

TEST_F(Host, ExitStatusAndMessageOfEachFailure)
{
	// The file is executable, so what makes it fail as an add-on is its content and not its mode.
	scratch::writeFile(fWork + "/text", "not an image\n", 0755);
	// Each case gives the whole command line after the host's name. With status 3, runs depends on
	// what is left: the add-on runs if at least one path remains, and does not run when every path
	// named was left out. That is unlike --files without a path, which does launch it.
	struct Case {
		const char *what;
		std::vector<std::string> args;
		int status;
		std::string message; // the first line on the standard error, or its beginning with "..."
		bool runs;           // whether the add-on still runs
	};
	// 1: what failed and why, one line; 2: what is mistyped, then the usage; 3: a path is left
	// out, the others are handed over.
	const Case cases[] = {
	    {"not an image",
	     {"./text", fWork},
	     1,
	     "cannot load the add-on ./text: file too short",
	     false},
	    {"no process_refs",
	     {NO_PROCESS_REFS, fWork},
	     1,
	     std::string("cannot find process_refs in ") + NO_PROCESS_REFS +
	         ": undefined symbol: process_refs",
	     false},
	    {"no such add-on",
	     {fWork + "/none", fWork},
	     1,
	     "cannot load the add-on " + fWork +
	         "/none: cannot open shared object file: No such file "
	         "or directory",
	     false},
	    {"no such add-on installed", {"None", fWork}, 1, "no add-on None is installed ...", false},
	    {"a folder of the add-on's name is no add-on",
	     {"sub", fWork},
	     1,
	     "no add-on sub is installed ...",
	     false},
	    {"folder whose parent does not exist",
	     {TEST_ADDON, fWork + "/a/b"},
	     1,
	     "cannot use the launch folder " + fWork + "/a/b: no folder " + fWork + "/a",
	     false},
	    {"entry of a missing launch folder",
	     {TEST_ADDON, fWork + "/gone", "x"},
	     1,
	     "cannot use the entry x: no launch folder " + fWork + "/gone",
	     false},
	    {"journal that cannot be opened",
	     {"--journal", fRoot + "/none/journal", TEST_ADDON, fWork},
	     1,
	     "cannot open the journal " + fRoot + "/none/journal: No such file or directory",
	     false},
	    {"a missing path among others",
	     {TEST_ADDON, "--files", "nosuch.txt", "notes"},
	     3,
	     "nosuch.txt: No such file or directory",
	     true},
	    {"a missing entry among others",
	     {TEST_ADDON, fWork, "notes", "missing"},
	     3,
	     "missing: No such file or directory",
	     true},
	    {"a link to nothing",
	     {TEST_ADDON, "--files", "deep/gone-link"},
	     3,
	     "deep/gone-link: No such file or directory",
	     false},
	    {"path whose folder does not exist",
	     {TEST_ADDON, "--files", "notes", "a/b"},
	     3,
	     "a/b: no folder " + fWork + "/a",
	     true},
	    {"entry whose folder does not exist",
	     {TEST_ADDON, fWork, "a/b"},
	     3,
	     "a/b: no folder " + fWork + "/a",
	     false},
	    {"entry below a file",
	     {TEST_ADDON, fWork, "notes/x"},
	     3,
	     "notes/x: " + fWork + "/notes is not a folder",
	     false},
	    {"a file with a trailing slash",
	     {TEST_ADDON, "--files", "notes/"},
	     3,
	     "notes/: " + fWork + "/notes is not a folder",
	     false},
	    {"unknown option", {"--bogus", TEST_ADDON, fWork}, 2, "unknown option --bogus", false},
	    {"unknown option after the paths",
	     {TEST_ADDON, "--files", "notes", "--bogus=1"},
	     2,
	     "unknown option --bogus=1",
	     false},
	    {"unknown short option", {"-x", TEST_ADDON, fWork}, 2, "unknown option -x", false},
	    {"a value for an option that takes none",
	     {"--shift=yes", TEST_ADDON, fWork},
	     2,
	     "--shift takes no value",
	     false},
	    {"an option's value missing at the end",
	     {TEST_ADDON, fWork, "--answer"},
	     2,
	     "--answer needs a button index 0, 1 or 2",
	     false},
	    {"answer not a button",
	     {"--answer=x", TEST_ADDON, fWork},
	     2,
	     "--answer needs a button index 0, 1 or 2",
	     false},
	    {"screen not WxH",
	     {"--screen", "1024", TEST_ADDON, fWork},
	     2,
	     "--screen needs a size WxH, for example 1024x768",
	     false},
	    {"display of no kind",
	     {"--display=X11", TEST_ADDON, fWork},
	     2,
	     "--display needs " + be_standin::display_kind_list(" or "),
	     false},
	    {"the root as a path",
	     {TEST_ADDON, "--files", "/"},
	     2,
	     "cannot select /: the root folder lies in no folder",
	     false},
	    {"an empty path", {TEST_ADDON, "--files", ""}, 2, "a path after --files is empty", false},
	    {"integrate with more",
	     {"--integrate", "x"},
	     2,
	     "--integrate takes no other arguments",
	     false},
	    {"list with a launch option",
	     {"--shift", "--list"},
	     2,
	     "--list takes no other arguments",
	     false},
	    {"two modes", {"--list", "--integrate"}, 2, "--list and --integrate go alone", false},
	    {"system menus with a relative folder",
	     {"--system-menus", "share", "/bin/x"},
	     2,
	     "--system-menus takes an absolute data folder and host path alone",
	     false},
	    {"no folder",
	     {TEST_ADDON},
	     2,
	     "need an add-on and a folder, or --files and an add-on",
	     false},
	    {"nothing", {}, 2, "need an add-on and a folder, or --files and an add-on", false},
	};
	// A link whose target does not exist, for the case "a link to nothing". SetUp does not make
	// it, as no other test uses it.
	ASSERT_EQ(::symlink("nowhere", (fWork + "/deep/gone-link").c_str()), 0);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		::unlink(fRecord.c_str());
		std::vector<std::string> argv = {TRACKER_HOST};
		argv.insert(argv.end(), c.args.begin(), c.args.end());
		const Result result = run(argv);
		EXPECT_EQ(result.status, c.status) << result.err;
		const std::vector<std::string> err = lines(result.err);
		ASSERT_FALSE(err.empty());
		// Messages with " ..." go on with text that is not compared here, such as the folders
		// searched. "no add-on None is installed ..." is cut at the blank before the dots, and the
		// line has only to begin with what is left.
		const size_t dots = c.message.find(" ...");
		if (dots == std::string::npos)
			EXPECT_EQ(err[0], "tracker-host: " + c.message);
		else
			EXPECT_EQ(err[0].rfind("tracker-host: " + c.message.substr(0, dots), 0), 0u) << err[0];
		// The status also fixes the shape of the rest: a usage line after a mistyped command, an
		// alert after a path left out, and for status 1 nothing beyond the one message.
		if (c.status == 2) {
			ASSERT_GE(err.size(), 2u);
			EXPECT_EQ(err[1].rfind("usage: tracker-host ", 0), 0u) << result.err;
		} else if (c.status == 3) {
			// The host's own alert of the path left out, which nobody here answers.
			ASSERT_GE(err.size(), 4u) << result.err;
			// The alert follows the message on the standard error, its title and text indented by
			// two blanks. One path left out has a wording of its own; for several the number is
			// told instead.
			EXPECT_EQ(err[1], "alert") << result.err;
			EXPECT_EQ(err[2], "  tracker-host");
			EXPECT_EQ(err[3], "  One of the selected paths is left out:");
		} else {
			EXPECT_EQ(err.size(), 1u) << result.err;
		}
		EXPECT_EQ(::access(fRecord.c_str(), F_OK) == 0, c.runs) << "whether the add-on ran";
	}
}

// A mistyped name gets the installed names it is nearest to, case ignored, and a pointer to
// --list; a name near none gets the pointer alone.
TEST_F(Host, AMistypedAddOnNameGetsTheNearestInstalledOnes)
{
	// The add-ons folder of the user, below the scratch home, so the test's own names are there to
	// be found.
	const std::string folder = fHome + "/config/add-ons/Tracker";
	ASSERT_EQ(run({"/bin/mkdir", "-p", folder}).status, 0);
	// The content is no image, which does not matter: the names given are not installed, so the
	// host ends before there is anything to load.
	for (const char *name : {"Packlet", "Crushlet", "Zipper", "Zapper"})
		scratch::writeFile(folder + "/" + name, "an image\n", 0755);
	struct Case {
		const char *given;
		const char *guess; // what "did you mean" names, or nullptr
	};
	// "PACKLTE" is in another case and has two letters swapped, and still leads to Packlet.
	// "Zpper" is one letter away from two names and gets both, in alphabetical order. "P" begins a
	// name but is too far from it to be a guess.
	const Case cases[] = {
	    {"Paklet", "Packlet"}, {"packlet", "Packlet"}, {"PACKLTE", "Packlet"},
	    {"Crush", "Crushlet"}, {"Ziper", "Zipper"},    {"Zpper", "Zapper or Zipper"},
	    {"Archive", nullptr},  {"P", nullptr},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.given);
		const Result result = run({TRACKER_HOST, c.given, fWork});
		EXPECT_EQ(result.status, 1);
		const std::string lead =
		    std::string("tracker-host: no add-on ") + c.given + " is installed in " + folder;
		EXPECT_EQ(result.err.rfind(lead, 0), 0u) << result.err;
		const std::string guess =
		    c.guess != nullptr ? std::string("; did you mean ") + c.guess + "?" : "";
		const std::string end = guess +
		                        " (tracker-host --list lists the installed add-ons; give a path, "
		                        "such as ./" +
		                        c.given + ", for another)\n";
		// The ending must be found exactly where its length puts it, at the very end of the
		// output. Comparing the place rather than just searching also rules out any line after it.
		EXPECT_EQ(result.err.find(end), result.err.size() - end.size()) << result.err;
		// The guess begins with "; ", so "did you mean" stands two characters into it. Where no
		// guess is expected the words must not occur anywhere.
		EXPECT_EQ(result.err.find("did you mean"),
		          guess.empty() ? std::string::npos : result.err.find(guess) + 2);
	}
}

// A file given where the launch folder goes is told for what it was taken, and how --files
// would select it, beside the add-on's own alert.
TEST_F(Host, AFileGivenAsTheLaunchFolderIsToldHowItWasRead)
{
	// The first line alone is compared, since the alert of the add-on may follow it. The suggested
	// command has to be usable as it stands, with the add-on as it was given.
	const Result result = run({TRACKER_HOST, TEST_ADDON, "notes"});
	const std::vector<std::string> err = lines(result.err);
	ASSERT_FALSE(err.empty());
	EXPECT_EQ(err[0], std::string("tracker-host: notes was read as the launch folder (without "
	                              "--files, the argument after the add-on is the folder it is "
	                              "launched from), but it is a file; --files selects it instead, "
	                              "as in: tracker-host --files ") +
	                      TEST_ADDON + " notes");
	const Result folder = run({TRACKER_HOST, TEST_ADDON, "sub"});
	EXPECT_EQ(folder.err, "") << "a folder is what is asked for";
	// A name with a blank is quoted in the suggestion, so that a shell takes it as one argument,
	// while plain "notes" is left bare. The text is searched for because this run also names "my
	// notes" as missing or may print more around it.
	const Result quoted = run({TRACKER_HOST, TEST_ADDON, "notes", "my notes"});
	EXPECT_NE(quoted.err.find(" as in: tracker-host --files " + std::string(TEST_ADDON) +
	                          " notes 'my notes'\n"),
	          std::string::npos)
	    << quoted.err;
}

TEST_F(Host, PathsThatCannotBeReadAreNamedAndLeftOut)
{
	ASSERT_EQ(::mkdir((fWork + "/locked").c_str(), 0755), 0);
	scratch::writeFile(fWork + "/secret", "secret\n");
	// The folder changes hands after all its files are made, and the modes are taken away last.
	// The owner is then the user the host runs as, so the refusal comes from the mode bits alone.
	giveAwayTheScratchFolder();
	ASSERT_EQ(::chmod((fWork + "/locked").c_str(), 0), 0);
	ASSERT_EQ(::chmod((fWork + "/secret").c_str(), 0), 0);

	// The lambda runs without root's rights and can only answer with a string, so status and error
	// output are joined: the status is the first line, everything after it is what the host said.
	const std::string answer = scratch::answerWithoutRights([this] {
		const Result result =
		    run({TRACKER_HOST, TEST_ADDON, "--files", "secret", "notes", "locked", "nosuch.txt"});
		return std::to_string(result.status) + "\n" + result.err;
	});
	// Named on the standard error as each is met, then together in the host's alert, which
	// nobody here answers.
	EXPECT_EQ(answer, "3\n"
	                  "tracker-host: secret: Permission denied\n"
	                  "tracker-host: locked: Permission denied\n"
	                  "tracker-host: nosuch.txt: No such file or directory\n"
	                  "alert\n"
	                  "  tracker-host\n"
	                  "  3 of the selected paths are left out:\n"
	                  "  secret: Permission denied\n"
	                  "  locked: Permission denied\n"
	                  "  nosuch.txt: No such file or directory\n"
	                  "  [0] OK\n"
	                  "  answer: 0 (OK), from nobody to ask, the first button\n");
	// The readable path is still handed over, between two that are not. The record is read by the
	// test itself, after the run without rights is over.
	EXPECT_EQ(
	    runsOf(lines(scratch::readFile(fRecord))),
	    (std::vector<std::vector<std::string>>{{"folder " + fWork, "ref " + fWork + "/notes"}}));
}

// A named pipe, a socket or a device, or a link to one, is no file or folder to archive: each
// is named, left out without being opened (a pipe with no writer holds no run), and counted in
// the exit status, in either form of the command.
TEST_F(Host, EntriesThatAreNoFileOrFolderAreNamedAndLeftOut)
{
	// A pipe nobody writes to: opening it to read would wait without end, which is how a host that
	// opens its entries before looking at their kind would show.
	ASSERT_EQ(::mkfifo((fWork + "/pipe").c_str(), 0644), 0);
	ASSERT_EQ(::symlink("pipe", (fWork + "/pipe-link").c_str()), 0);
	ASSERT_EQ(::symlink("/dev/null", (fWork + "/device-link").c_str()), 0);
	// Binding the socket is what creates its file; nobody needs to listen or connect. The
	// descriptor stays open until the end of the test.
	const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
	ASSERT_GE(listening, 0) << std::strerror(errno);
	sockaddr_un address{};
	address.sun_family = AF_UNIX;
	const std::string socketPath = fWork + "/socket";
	// Strictly less, because sun_path also needs room for a closing NUL. The address was zeroed
	// when it was declared, and copy adds no NUL, so the one after the path is already there.
	ASSERT_LT(socketPath.size(), sizeof address.sun_path);
	socketPath.copy(address.sun_path, socketPath.size());
	ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr *>(&address), sizeof address), 0)
	    << std::strerror(errno);
	// The entries in the order they are given, which is also the order expected in the messages.
	// "device" joins only where making the node worked, as even root may be refused it, in a
	// container for example.
	std::vector<std::string> special = {"pipe", "pipe-link", "device-link", "socket"};
	// Only the superuser makes a device node; the link to one takes the same way for others.
	if (::geteuid() == 0 &&
	    ::mknod((fWork + "/device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
		special.push_back("device");

	for (const bool files : {true, false}) {
		SCOPED_TRACE(files ? "--files" : "a launch folder and its entries");
		::unlink(fRecord.c_str());
		// A host that hangs on the pipe is ended after 30 seconds. timeout then exits with 124, so
		// the test fails on the status instead of standing still.
		std::vector<std::string> argv = {"/usr/bin/timeout", "30", TRACKER_HOST, TEST_ADDON};
		if (files)
			argv.push_back("--files");
		else
			argv.push_back(fWork);
		argv.insert(argv.end(), special.begin(), special.end());
		argv.push_back("notes");
		const Result result = run(argv);
		EXPECT_EQ(result.status, 3) << result.err;
		// The same entries are told twice, first one by one as messages and then together in the
		// alert, with the number of them before the list. Both texts are built from special, so
		// they fit with or without the device.
		std::string said, alert;
		for (const std::string &entry : special) {
			said += "tracker-host: " + entry + ": not a file or folder\n";
			alert += "  " + entry + ": not a file or folder\n";
		}
		EXPECT_EQ(result.err,
		          said + "alert\n  tracker-host\n  " + std::to_string(special.size()) +
		              " of the selected paths are left out:\n" + alert +
		              "  [0] OK\n  answer: 0 (OK), from nobody to ask, the first button\n");
		EXPECT_EQ(runsOf(lines(scratch::readFile(fRecord))),
		          (std::vector<std::vector<std::string>>{
		              {"folder " + fWork, "ref " + fWork + "/notes"}}));
	}
	::close(listening);
}

TEST_F(Host, HelpVersionAndListSayWhatTheyAreAskedFor)
{
	const Result help = run({TRACKER_HOST, "--help"});
	EXPECT_EQ(help.status, 0);
	EXPECT_EQ(help.out.rfind("usage: tracker-host", 0), 0u) << help.out;
	EXPECT_EQ(run({TRACKER_HOST, "-h"}).out, help.out);

	const Result version = run({TRACKER_HOST, "--version"});
	EXPECT_EQ(version.status, 0);
	EXPECT_EQ(version.out, "tracker-host " PRODUCT_VERSION "\n");

	// An empty list is no failure: the status is 0 and the standard output stays empty for a
	// script to read, while the explanation goes to the standard error.
	const Result list = run({TRACKER_HOST, "--list"});
	EXPECT_EQ(list.status, 0);
	EXPECT_EQ(list.out, "") << "nothing installed yet";
	// Only the beginning is compared, up to the second folder searched, whose place is not fixed
	// by the test.
	EXPECT_EQ(list.err.rfind("tracker-host: no add-on is installed in " + fHome +
	                             "/config/add-ons/Tracker nor in ",
	                         0),
	          0u)
	    << list.err;
}

// The README gives the options word for word as --help does, and CI runs its test command.
TEST_F(Host, TheReadmeSaysWhatHelpSays)
{
	const std::string help = run({TRACKER_HOST, "--help"}).out;
	// From here to its end the help must stand in the README. The search starts with the line
	// break before "Options:", and the + 1 below skips it.
	const size_t options = help.find("\nOptions:\n");
	ASSERT_NE(options, std::string::npos) << help;
	const std::string readme = scratch::readFile(SOURCE_DIR "/README.md");
	EXPECT_NE(readme.find("```text\n" + help.substr(options + 1) + "```\n"), std::string::npos)
	    << "README.md lacks, word for word in a text block:\n"
	    << help.substr(options + 1);

	const std::string test = "bash scripts/test.sh";
	// The line break in front asks for the command at the start of a line in the README. In the CI
	// script it may follow other words but has to end its line.
	EXPECT_NE(readme.find("\n" + test), std::string::npos);
	// As it stands, or run as an ordinary user.
	EXPECT_NE(scratch::readFile(SOURCE_DIR "/.ci/run").find(test + "\n"), std::string::npos);
}

// The lists the README and the help give by name follow the host's and the stand-in's tables:
// the README's table of file managers has a row for each file manager the host writes menus
// for, in its order, and --display's help names every kind of display.
TEST_F(Host, TheReadmeAndHelpNameWhatTheTablesHold)
{
	const std::string readme = scratch::readFile(SOURCE_DIR "/README.md");
	// Starts at the table's heading; the + 1 skips the line break that was searched for with it.
	std::istringstream table(readme.substr(readme.find("\n| File manager |") + 1));
	std::vector<std::string> rows;
	std::string line;
	std::getline(table, line); // the heading
	std::getline(table, line); // the rule
	while (std::getline(table, line) && line.rfind("| ", 0) == 0)
		rows.push_back(line.substr(2, line.find(" |", 2) - 2));
	std::vector<std::string> managers;
	for (const host::FileManager &manager : host::fileManagers())
		managers.push_back(manager.name);
	EXPECT_EQ(rows, managers) << "README.md's table of file managers";

	const std::string help = run({TRACKER_HOST, "--help"}).out;
	const size_t display = help.find("  --display KIND");
	ASSERT_NE(display, std::string::npos) << help;
	// The paragraph of one option runs up to the next line that begins with two blanks and "--".
	// Without this cut a kind named under another option would count as well.
	const std::string paragraph = help.substr(display, help.find("\n  --", display + 1) - display);
	for (size_t i = 0; i < be_standin::kDisplayKindCount; i++)
		EXPECT_NE(paragraph.find(std::string(" ") + be_standin::kDisplayKinds[i].name),
		          std::string::npos)
		    << paragraph;
}

TEST_F(Host, ImageRunsByItself)
{
	// The image is started as a program, without the host. Its constructors run and it ends with
	// 0.
	for (const char *image : kImages) {
		const Result result = run({image});
		EXPECT_EQ(result.status, 0) << image << ": " << result.err;
		EXPECT_EQ(result.out, "test add-on: constructors ran\n") << image;
	}
}

// Runs a command through the shell and gives all it prints, errors included. The exit status is
// dropped, so callers judge by the text alone. Unlike run(), it keeps the test's own folder and
// environment.
std::string tool(const std::string &command)
{
	std::string output;
	FILE *pipe = ::popen((command + " 2>&1").c_str(), "r");
	if (pipe == nullptr)
		return output;
	// A line longer than the buffer comes in several pieces, which are joined again without loss.
	char buffer[512];
	while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
		output += buffer;
	::pclose(pipe);
	return output;
}

// The words of text, whatever blanks and line breaks lay between them.
std::string words(const std::string &text)
{
	// Text wrapped at different widths becomes equal: "a\n   b" and "a b" both give "a b". The
	// comparison of the manual page with the help rests on this.
	std::istringstream in(text);
	std::string out;
	for (std::string word; in >> word;)
		out += (out.empty() ? "" : " ") + word;
	return out;
}

// The manual page is the help text laid out for man: the same synopsis, paragraphs, options and
// exit statuses, word for word, and a page that man's own tools read without a warning.
TEST_F(Host, TheManualPageSaysWhatHelpSays)
{
	const std::string help = run({TRACKER_HOST, "--help"}).out;
	const std::string page = scratch::readFile(TRACKER_HOST_MANUAL);
	ASSERT_FALSE(page.empty());
	EXPECT_EQ(page.find(".TH TRACKER-HOST 1 "), 0u) << page;
	// Looked for first, because tool() would otherwise hand back the shell's complaint about a
	// missing command as if it were the tool's own output.
	for (const std::string name : {"groff", "lexgrog"})
		ASSERT_NE(tool("command -v " + name), "")
		    << name << " is missing: scripts/setup.sh installs it";

	// -ww turns on every warning and -z keeps the formatted page back, so anything printed is a
	// complaint.
	EXPECT_EQ(tool("groff -man -ww -z " TRACKER_HOST_MANUAL), "");
	EXPECT_EQ(tool("lexgrog " TRACKER_HOST_MANUAL),
	          TRACKER_HOST_MANUAL ": \"tracker-host - archive each selected file or folder beside "
	                              "itself\"\n");

	// Rendered as plain text on lines too long to break, with no hyphenation.
	const std::vector<std::string> shown =
	    lines(tool("groff -man -Tascii -rLL=4000n -rHY=0 -P-cbou " TRACKER_HOST_MANUAL));
	// The loop below sorts the page's lines into these texts; into points at the one that the
	// current section fills and is null where lines are dropped, as before the first heading and
	// under NAME.
	std::string synopsis, body;
	std::string *into = nullptr;
	const std::vector<std::string> headings = {
	    "NAME",     "SYNOPSIS",    "DESCRIPTION", "OPTIONS", "Settings for tests and scripts",
	    "STOPPING", "EXIT STATUS", "EXAMPLES",    "FILES",   "ENVIRONMENT",
	    "SEE ALSO"};
	// The sections that only the page has, which the other cases read.
	const std::vector<std::string> pageOnly = {"EXAMPLES", "FILES", "ENVIRONMENT", "SEE ALSO"};
	std::string rest;
	for (const std::string &text : shown) {
		// The page's head and foot name it.
		const std::string line = words(text);
		if (line.empty() || line.find("TRACKER-HOST(1)") != std::string::npos)
			continue;
		// A heading is known by being a whole line of its own, and only switches the target. The
		// "Settings for tests and scripts" heading leads to body like the options before it, so
		// that they read on as they do in the help.
		if (std::find(headings.begin(), headings.end(), line) != headings.end()) {
			const bool only = std::find(pageOnly.begin(), pageOnly.end(), line) != pageOnly.end();
			into = line == "SYNOPSIS" ? &synopsis : line == "NAME" ? nullptr : only ? &rest : &body;
			continue;
		}
		if (into != nullptr)
			*into += line + "\n";
	}

	// The help without its synopsis and its headings.
	const size_t about = help.find("\n\n");
	ASSERT_NE(about, std::string::npos) << help;
	std::string said;
	for (const std::string &line : lines(help.substr(about)))
		if (line != "Options:" && line != "Settings for tests and scripts:" &&
		    line != "Exit status:")
			said += line + "\n";
	// The help opens this paragraph with "Stopping: ", 10 characters, where the page has a heading
	// that was taken out above. Without the word both texts are the same.
	said.replace(said.find("Stopping: "), 10, "");
	EXPECT_EQ(words(body), words(said));

	std::string forms;
	// Each form in the help is cut to begin at the program's name, which drops "usage: " and the
	// indentation of the lines below it. The page shows the bare forms.
	for (const std::string &line : lines(help.substr(0, about)))
		forms += line.substr(line.find("tracker-host")) + "\n";
	EXPECT_EQ(synopsis, forms);
}

// Every variable that the host and the stand-in that ships read is told in the manual page's
// ENVIRONMENT, as read in the sources, and the page ends with its examples, files and others.
TEST_F(Host, TheManualPageNamesEveryVariableTheProgramReads)
{
	const std::string page = scratch::readFile(TRACKER_HOST_MANUAL);
	const std::vector<std::string> told = manual::namesInSection(page, "ENVIRONMENT");
	// Read through tables rather than by name: the XDG folders and the X display's server.
	std::set<std::string> read = {"XDG_DATA_HOME",   "XDG_CONFIG_HOME", "XDG_DATA_DIRS",
	                              "XDG_CONFIG_DIRS", "DISPLAY",         "PATH"};
	// Finds variables by the text of the call, so only a name written as a literal is seen. Names
	// passed through a table or a variable have to be in the list above.
	const std::string call = "getenv(\"";
	for (const char *part : {"host", "platform", "run", "status", "install"})
		for (const auto &entry :
		     std::filesystem::recursive_directory_iterator(std::string(SOURCE_DIR "/") + part)) {
			const std::string path = entry.path().string();
			// The tests' own library, which never ships, reads the tests' settings.
			if (!entry.is_regular_file() || path.find("/platform/testing/") != std::string::npos)
				continue;
			const std::string text = scratch::readFile(path);
			// The name begins right after the 8 characters of the call and ends at the next quote:
			// getenv("HOME") gives HOME. Going on from at + 1 finds the further calls in the same
			// file, and the set keeps each name once.
			for (size_t at = text.find(call); at != std::string::npos;
			     at = text.find(call, at + 1)) {
				const size_t name = at + call.size();
				read.insert(text.substr(name, text.find('"', name) - name));
			}
		}
	// The two loops check both directions: a variable that is read must be told, and one that is
	// told must be read. Adding or removing a variable in the sources therefore needs the same
	// change in the page.
	for (const std::string &name : read)
		EXPECT_NE(std::find(told.begin(), told.end(), name), told.end())
		    << name << " is read but not told in the manual page's ENVIRONMENT";
	for (const std::string &name : told)
		EXPECT_EQ(read.count(name), 1u) << name << " is told but never read";

	for (const char *section : {"EXAMPLES", "FILES"})
		EXPECT_FALSE(manual::namesInSection(page, section).empty()) << section;
	EXPECT_NE(page.find(".SH \"SEE ALSO\"\n.BR zip (1) ,\n"), std::string::npos) << page;
}

TEST_F(Host, ImageIsAnAddOnSharedObject)
{
	for (const char *image : kImages) {
		SCOPED_TRACE(image);
		// The dynamic section shows what the loader will see: the image's own name, the libraries
		// it asks for and where it looks for them. The run path is compared by its beginning only.
		const std::string dynamic = tool(std::string(READELF) + " -d '" + image + "'");
		EXPECT_NE(dynamic.find("Library soname: [_APP_]"), std::string::npos) << dynamic;
		for (const char *lib : host::kImageLibraries)
			EXPECT_NE(dynamic.find(std::string("Shared library: [") + lib + "]"), std::string::npos)
			    << lib;
		EXPECT_NE(dynamic.find(std::string("Library runpath: [") + BUILD_LIB_DIR),
		          std::string::npos)
		    << dynamic;

		// The image is both things at once: a shared object that can be loaded, and a file with a
		// program interpreter, which lets the system start it directly.
		const std::string headers = tool(std::string(READELF) + " -h -l '" + image + "'");
		EXPECT_NE(headers.find("DYN (Shared object file)"), std::string::npos) << headers;
		EXPECT_NE(headers.find("Requesting program interpreter"), std::string::npos) << headers;

		// nm lists one line for each symbol that others could bind to. Exactly one is allowed, so
		// a helper that becomes visible by accident fails the test; the T says that process_refs
		// is code and global.
		std::vector<std::string> exported =
		    lines(tool(std::string(NM) + " -D --defined-only '" + image + "'"));
		ASSERT_EQ(exported.size(), 1u) << "exports beside process_refs";
		EXPECT_NE(exported[0].find(" T process_refs"), std::string::npos) << exported[0];
	}
}

// An empty entry in a library path is the working folder to the loader: a library file lying
// where the host starts would be loaded in place of the real one.
TEST_F(Host, NoLibraryIsLookedForInTheWorkingFolder)
{
	std::vector<std::string> libraries = {"libc.so.6",     "libstdc++.so.6",  "libgcc_s.so.1",
	                                      "libm.so.6",     "libX11.so.6",     "libXft.so.2",
	                                      "libexpat.so.1", "libXrender.so.1", "libfontconfig.so.1"};
	libraries.insert(libraries.end(), std::begin(host::kImageLibraries),
	                 std::end(host::kImageLibraries));
	libraries.insert(libraries.end(), std::begin(host::kModules), std::end(host::kModules));
	// The decoys lie in fWork, where run() starts the programs. They are plain text, so a loader
	// that picked one up would fail and the program would not end with 0.
	for (const std::string &name : libraries)
		scratch::writeFile(fWork + "/" + name, "not a library\n");
	// Two runs, because the second also loads an add-on, and with it the libraries that the image
	// needs.
	const Result listed = run({TRACKER_HOST, "--list"});
	EXPECT_EQ(listed.status, 0) << listed.err;
	const Result ran = run({TRACKER_HOST, TEST_ADDON, ".", "notes"});
	EXPECT_EQ(ran.status, 0) << ran.err;

	// The runs above only show the libraries they touch, so the run path written into each built
	// file is read as well.
	std::vector<std::string> files = {TRACKER_HOST};
	files.insert(files.end(), std::begin(kImages), std::end(kImages));
	for (const char *lib : {"libbe.so", "libbe_x11.so", "libroot.so", "libtracker.so"})
		files.push_back(std::string(BUILD_LIB_DIR) + "/" + lib);
	for (const std::string &file : files) {
		const std::string dynamic = tool(std::string(READELF) + " -d '" + file + "'");
		const size_t at = dynamic.find("Library runpath: [");
		ASSERT_NE(at, std::string::npos) << file << ": " << dynamic;
		// The text searched for is 18 characters long, and the path lies between it and the
		// closing bracket. An empty entry shows as two colons together, or as a colon at either
		// end: "/a::/b", ":/a" or "/a:".
		const std::string runpath = dynamic.substr(at + 18, dynamic.find(']', at) - at - 18);
		EXPECT_TRUE(runpath.find("::") == std::string::npos && runpath.front() != ':' &&
		            runpath.back() != ':')
		    << file << ": " << runpath;
	}
}

// Only the X11 module, beside libbe, needs the X libraries: the host, the stand-in and the images
// start without them.
TEST_F(Host, OnlyTheX11ModuleNeedsTheXLibraries)
{
	for (const std::string &program : {std::string(TRACKER_HOST), std::string(TEST_ADDON),
	                                   std::string(BUILD_LIB_DIR) + "/libbe.so"}) {
		SCOPED_TRACE(program);
		const std::string loaded = tool("ldd '" + program + "'");
		// Shows that ldd did give a list. Without it an ldd that failed would also name no X
		// library, and the checks below would pass for nothing.
		EXPECT_NE(loaded.find("libroot.so"), std::string::npos) << loaded;
		// ldd follows the libraries of the libraries too, so an X library reached indirectly is
		// found as well.
		for (const char *x : {"libX11", "libXft", "libfontconfig", "libfreetype", "libxcb"})
			EXPECT_EQ(loaded.find(x), std::string::npos) << loaded;
	}
	// Here readelf is used, which tells only what the module itself asks for. A library that it
	// gets through another one would not count.
	const std::string module =
	    tool(std::string(READELF) + " -d '" + BUILD_LIB_DIR + "/libbe_x11.so'");
	for (const char *needed : {"libX11.so", "libXft.so", "libbe.so"})
		EXPECT_NE(module.find(std::string("Shared library: [") + needed), std::string::npos)
		    << module;
}

TEST_F(Host, InstalledImageRunsLoadsAndIsListed)
{

	const std::string folder = fHome + "/config/add-ons/Tracker";
	ASSERT_EQ(tool("mkdir -p '" + folder + "'"), "");
	// A copy of the built image, moved in as the install moves it.
	for (const char *name : {"TestAddOn", "Other"}) {
		const std::string copy = fRoot + "/" + name;
		std::ifstream in(TEST_ADDON_TYPED, std::ios::binary);
		std::ofstream out(copy, std::ios::binary);
		out << in.rdbuf();
		// Closed before the rename, so that the buffered rest of the image is written before the
		// file appears under its installed name.
		out.close();
		ASSERT_EQ(::chmod(copy.c_str(), 0755), 0);
		ASSERT_EQ(::rename(copy.c_str(), (folder + "/" + name).c_str()), 0);
	}
	// A folder among the add-ons, which must not turn up in the list.
	ASSERT_EQ(::mkdir((folder + "/a folder").c_str(), 0755), 0);

	const Result listed = run({TRACKER_HOST, "--list"});
	EXPECT_EQ(listed.status, 0) << listed.err;
	// One line for each add-on, name and path parted by a tab. They are sorted by name: Other
	// comes first although TestAddOn was installed first.
	EXPECT_EQ(listed.out, "Other\t" + folder + "/Other\nTestAddOn\t" + folder + "/TestAddOn\n");

	const Result itself = run({folder + "/TestAddOn"});
	EXPECT_EQ(itself.status, 0) << itself.err;
	EXPECT_EQ(itself.out, "test add-on: constructors ran\n");

	// Now by its bare name, which the host looks up among the installed add-ons; the working
	// folder holds no such file.
	const std::vector<std::string> got = record({"TestAddOn", fWork, "notes"});
	ASSERT_GE(got.size(), 4u);
	EXPECT_EQ(got[2], "folder " + fWork);
	EXPECT_EQ(got[3], "ref " + fWork + "/notes");
}

// The window's thread and the add-on's thread meet at the window's lock.
TEST_F(Host, WindowAndAlertOfTheAddOnGoToTheJournal)
{
	const std::string journal = fRoot + "/journal";
	// The setting makes the add-on show a window and ask a question, and --answer 1 presses the
	// button with index 1, so nobody has to be there.
	const std::vector<std::string> got =
	    record({"--journal", journal, "--answer", "1", TEST_ADDON, fWork, "notes"},
	           {"TEST_ADDON_WINDOW=1"}, 3); // an alert tells of a failure

	// In this run the lines about the window come after the usual ones, so they are counted from
	// the end.
	ASSERT_GE(got.size(), 2u);
	EXPECT_EQ(got[got.size() - 2], "answer 1");
	EXPECT_EQ(got.back(), "window thread ended");

	// What the journal shows, in order: the window, its text, the alert and its answer, the close.
	const std::vector<std::string> events = lines(scratch::readFile(journal));
	// Each row lists pieces that must all be in the journal line at the same place. Other fields
	// of a line may change without failing the test.
	const std::vector<std::vector<std::string>> wanted = {
	    {"{\"event\":\"window-shown\"", "\"title\":\"Test Window\"", "\"class\":\"BTextControl\""},
	    {"{\"event\":\"text\"", "\"text\":\"hello\""},
	    {"{\"event\":\"alert\"", "\"text\":\"Which one?\"", "\"answer\":1"},
	    {"{\"event\":\"window-closed\"", "\"title\":\"Test Window\""},
	};
	// The number must match before the rows are compared by index. It also means that no further
	// event, such as a second alert, may be in the journal.
	ASSERT_EQ(events.size(), wanted.size()) << scratch::readFile(journal);
	for (size_t i = 0; i < wanted.size(); i++)
		for (const std::string &part : wanted[i])
			EXPECT_NE(events[i].find(part), std::string::npos) << part << " in " << events[i];
}

} // namespace
