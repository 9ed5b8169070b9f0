// Archiving entries with the real archivers: placement, contents, names that fight the shell,
// failures.
#include "AlertCheck.h"
#include "ArchiveProfile.h"
#include "Cases.h"
#include "RunFixture.h"

#include <InterfaceDefs.h>
#include <StopRequest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <future>
#include <new>
#include <poll.h>
#include <random>
#include <sched.h>
#include <signal.h>
#include <sstream>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The nth array allocation that asks not to throw fails, so a test can take the archive name's
// memory away. Every other allocation goes on as usual.
static std::atomic<int> gFailArrayAllocationIn{0};

void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
	if (gFailArrayAllocationIn.load() > 0 && --gFailArrayAllocationIn == 0)
		return nullptr;
	try {
		return ::operator new[](size);
	} catch (...) {
		return nullptr;
	}
}

// Every command of the archiver passes through here, so a test can read it, or change the folder
// just before it runs, as another program might.
static std::function<void(const char *command)> gBeforeCommand;

extern "C" int system(const char *command)
{
	if (gBeforeCommand)
		gBeforeCommand(command);
	using System = int (*)(const char *);
	static System realSystem = reinterpret_cast<System>(dlsym(RTLD_NEXT, "system"));
	return realSystem(command);
}

// Every exclusive creation passes through here too, so a test can put something at the name in
// the very moment between choosing it and making the archive there. The hook runs once.
static std::function<void(const char *path)> gBeforeCreation;

extern "C" int open(const char *path, int flags, ...)
{
	mode_t mode = 0;
	if ((flags & O_CREAT) != 0) {
		va_list args;
		va_start(args, flags);
		mode = static_cast<mode_t>(va_arg(args, int));
		va_end(args);
	}
	if ((flags & O_EXCL) != 0 && gBeforeCreation) {
		std::function<void(const char *)> hook;
		hook.swap(gBeforeCreation);
		hook(path);
	}
	using Open = int (*)(const char *, int, ...);
	static Open realOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
	return realOpen(path, flags, mode);
}

namespace
{

const std::string kFailureTitle = PRODUCT_WORD PRODUCT_VERSION;
const std::string kFailureText =
    PRODUCT_WORD PRODUCT_VERSION " : Error during creation of zip archive.";

class ArchiveTest : public InProcessRun
{
protected:
	void SetUp() override
	{
		InProcessRun::SetUp();
		const char *path = getenv("PATH");
		fSavedPath = path != nullptr ? path : "/usr/bin:/bin";
		fTools = fWork / "tools";
		scratch::makeFolder(fTools);
	}

	void TearDown() override
	{
		setenv("PATH", fSavedPath.c_str(), 1);
		gFailArrayAllocationIn = 0;
		gBeforeCommand = nullptr;
		gBeforeCreation = nullptr;
		InProcessRun::TearDown();
	}

	// The real program that a stand-in hands on to.
	std::string realTool(const std::string &tool) const
	{
		for (const char *folder : {"/usr/bin", "/bin", "/usr/local/bin"}) {
			std::string path = std::string(folder) + "/" + tool;
			if (access(path.c_str(), X_OK) == 0)
				return path;
		}
		return tool;
	}

	// Puts a stand-in for tool, made of the given shell script body, before the real one.
	void standIn(const std::string &tool, const std::string &body)
	{
		scratch::writeFile(fTools + "/" + tool, "#!/bin/sh\n" + body + "\n", 0755);
		setenv("PATH", (fTools + ":" + fSavedPath).c_str(), 1);
	}

	// A stand-in that notes each argument list in the log, then runs the real tool.
	void recordingStandIn(const std::string &tool)
	{
		standIn(tool, "printf '%s\\n' \"$*\" >> '" + fWork / (tool + ".log") + "'\nexec '" +
		                  realTool(tool) + "' \"$@\"");
	}

	std::vector<std::string> toolLog(const std::string &tool) const
	{
		std::vector<std::string> lines;
		std::string text = scratch::readFile(fWork / (tool + ".log"));
		size_t start = 0;
		for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
			lines.push_back(text.substr(start, end - start));
		return lines;
	}

	std::vector<json::Value> stopAlerts() const
	{
		std::vector<json::Value> found;
		for (const json::Value &alert : events("alert"))
			if (alert["title"].str() == kFailureTitle)
				found.push_back(alert);
		return found;
	}

	std::string fSavedPath;
	std::string fTools;
};

std::string textOf(const std::vector<json::Value> &texts, const std::string &label)
{
	std::string last;
	for (const json::Value &text : texts)
		if (text["label"].str() == label)
			last = text["text"].str();
	return last;
}

TEST_F(ArchiveTest, AFileIsArchivedBesideItself)
{
	scratch::writeFile(at("notes"), "some notes");
	run({"notes"});
	std::string archive = at("notes" + archiveSuffix());
	ASSERT_TRUE(scratch::exists(archive));
	EXPECT_EQ(archiveMembers(archive), std::vector<std::string>{"notes"});
	std::vector<json::Value> texts = events("text");
	EXPECT_EQ(textOf(texts, "File name"), "notes");
	EXPECT_EQ(textOf(texts, "Directory"), fFolder.path());
	EXPECT_EQ(textOf(texts, "Running"), METHOD_FILE);
	EXPECT_TRUE(events("alert").empty());
}

TEST_F(ArchiveTest, AFolderIsArchivedWithEverythingBelowItUnderItsName)
{
	scratch::makeFolder(at("pictures"));
	scratch::makeFolder(at("pictures/summer"));
	scratch::writeFile(at("pictures/a.txt"), "a");
	scratch::writeFile(at("pictures/summer/b.txt"), "b");
	run({"pictures"});
	std::string archive = at("pictures" + archiveSuffix());
	ASSERT_TRUE(scratch::exists(archive));
	std::vector<std::string> members = archiveMembers(archive);
	for (const std::string &member : members)
		EXPECT_EQ(member.rfind("pictures", 0), 0u) << member;
	for (const char *expected : {"pictures/a.txt", "pictures/summer/b.txt"})
		EXPECT_NE(std::find(members.begin(), members.end(), expected), members.end()) << expected;
	EXPECT_EQ(textOf(events("text"), "Running"), METHOD_DIRECTORY);
}

TEST_F(ArchiveTest, ALinkIsArchivedAsTheLinkItself)
{
	scratch::writeFile(at("notes"), "some notes");
	scratch::makeLink("notes", at("shortcut"));
	run({"shortcut"});
	std::string archive = at("shortcut" + archiveSuffix());
	ASSERT_TRUE(scratch::exists(archive));
	EXPECT_EQ(archiveMembers(archive), std::vector<std::string>{"shortcut"});
	EXPECT_TRUE(storedAsLink(archive));
}

TEST_F(ArchiveTest, EntriesLandBesideThemselvesInTheirOwnFolders)
{
	scratch::makeFolder(at("left"));
	scratch::makeFolder(at("right"));
	scratch::writeFile(at("left/one"), "1");
	scratch::writeFile(at("right/two"), "2");
	run({at("left/one"), at("right/two")});
	EXPECT_EQ(archiveMembers(at("left/one" + archiveSuffix())), std::vector<std::string>{"one"});
	EXPECT_EQ(archiveMembers(at("right/two" + archiveSuffix())), std::vector<std::string>{"two"});
}

struct NameCase : cases::Named {
	std::string entry;
	// The entry that the name would stand for if a tool decoded it; it lies beside the
	// selected entry, so archiving it instead shows.
	std::string decoy = "";
};

class HostileName : public ArchiveTest, public ::testing::WithParamInterface<NameCase>
{
};

// Each name reaches the archiver as exactly itself, and no part of it ever runs.
TEST_P(HostileName, IsArchivedUnderExactlyItsName)
{
	const NameCase &c = GetParam();
	scratch::writeFile(at(c.entry), "content of " + c.entry);
	std::vector<std::string> expected = {c.entry, c.entry + archiveSuffix()};
	if (!c.decoy.empty()) {
		scratch::writeFile(at(c.decoy), "decoy");
		expected.push_back(c.decoy);
	}
	run({c.entry});
	std::string archive = at(c.entry + archiveSuffix());
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(scratch::listFolder(fFolder.path()), expected)
	    << "nothing but the archive appears beside the entry";
	EXPECT_EQ(archiveMembers(archive), std::vector<std::string>{memberName(c.entry)});
	EXPECT_EQ(archiveData(archive), "content of " + c.entry);
	EXPECT_TRUE(events("alert").empty());
	EXPECT_EQ(textOf(events("text"), "File name"), c.entry);
}

INSTANTIATE_TEST_SUITE_P(
    Names, HostileName,
    ::testing::Values(NameCase{"blank", "two words"}, NameCase{"singleQuote", "it's"},
                      NameCase{"quotesOnly", "'''"}, NameCase{"doubleQuote", "say \"hi\""},
                      NameCase{"dollar", "$HOME"}, NameCase{"substitution", "$(touch owned)"},
                      NameCase{"backQuote", "`touch owned`"},
                      NameCase{"semicolon", "a;touch owned;"}, NameCase{"newline", "line\nbreak"},
                      NameCase{"backslash", "back\\slash"}, NameCase{"star", "*", "a"},
                      NameCase{"bracket", "[ab]", "a"}, NameCase{"leadingHyphen", "-rf"},
                      NameCase{"hyphenOnly", "-"}, NameCase{"notUtf8", "caf\xe9 \xff\xfe"},
                      NameCase{"longest", std::string(255 - 4, 'n')},
                      NameCase{"longestQuotes", std::string(255 - 4, '\'')}),
    cases::CaseName());

// Names that read as escapes: tar decodes them unless told not to, and would archive the entry
// beside, the folder itself, its parent or a file elsewhere on the disk.
INSTANTIATE_TEST_SUITE_P(Escapes, HostileName,
                         ::testing::Values(NameCase{"doubledBackslash", "x\\\\y", "x\\y"},
                                           NameCase{"octalDot", "\\056"},
                                           NameCase{"octalDots", "\\056\\056"},
                                           NameCase{"octalSlashes", "\\057etc\\057hostname"},
                                           NameCase{"backspace", "a\\b", "a\b"},
                                           NameCase{"tab", "tab\\there", "tab\there"},
                                           NameCase{"newlineEscape", "line\\nbreak", "line\nbreak"},
                                           NameCase{"octalLetter", "\\101", "A"},
                                           NameCase{"question", "what\\?", "what\x7f"},
                                           NameCase{"octalNul", "cut\\0here", "cut"},
                                           NameCase{"trailingBackslash", "end\\"},
                                           NameCase{"loneBackslash", "\\"}),
                         cases::CaseName());

// A 255-byte name is the longest the file system allows, so its archive's name is too long to be
// made: the failure is told, and no archiver runs.
TEST_F(ArchiveTest, AnArchiveNameTooLongToBeMadeIsToldAndRunsNothing)
{
	std::string name(255, '\'');
	scratch::writeFile(at(name), "quotes");
	std::vector<std::string> commands;
	gBeforeCommand = [&](const char *command) { commands.push_back(command); };
	run({name});
	EXPECT_TRUE(commands.empty());
	EXPECT_EQ(stopAlerts().size(), 1u);
	EXPECT_EQ(scratch::listFolder(fFolder.path()), std::vector<std::string>{name});
}

struct FailureCase : cases::Named {
	deliverables::Format format; // of the deliverables the case is for
	const char *tool;
	bool missing; // the tool is not on the search path at all
};

class ArchiverFailure : public ArchiveTest, public ::testing::WithParamInterface<FailureCase>
{
};

// A failing archiver is told once for its entry, and the run goes on with the next.
TEST_P(ArchiverFailure, IsToldOnceAndTheRunGoesOn)
{
	const FailureCase &c = GetParam();
	scratch::writeFile(at("first"), "1");
	scratch::writeFile(at("second"), "2");
	int expectedFailures = 1;
	if (c.missing) {
		// A search path that holds every tool of the command but the missing one.
		for (const char *tool : {"zip", "tar", "gzip"})
			if (std::string(tool) != c.tool)
				scratch::makeLink(realTool(tool), fTools + "/" + tool);
		setenv("PATH", fTools.c_str(), 1);
		expectedFailures = 2;
	} else {
		std::string mark = fWork / "failed-once";
		standIn(c.tool, "if [ ! -e '" + mark + "' ]; then : > '" + mark + "'; exit 2; fi\nexec '" +
		                    realTool(c.tool) + "' \"$@\"");
	}
	run({"first", "second"});

	std::vector<json::Value> alerts = stopAlerts();
	ASSERT_EQ((int)alerts.size(), expectedFailures);
	for (const json::Value &alert : alerts)
		expectAlert(alert, kFailureTitle, kFailureText, {"OK"}, kWidthAsUsual, kStopAlert);
	if (!c.missing) {
		EXPECT_EQ(archiveMembers(at("second" + archiveSuffix())),
		          std::vector<std::string>{"second"});
	}
	std::vector<std::string> texts = alertTexts();
	ASSERT_FALSE(texts.empty());
	EXPECT_EQ(texts.back(), PRODUCT_WORD " v." PRODUCT_VERSION " :\n" +
	                            std::to_string(expectedFailures) +
	                            (expectedFailures == 1 ? " error" : " errors") + " detected.");
}

constexpr deliverables::Format kZip = deliverables::Format::zip;
constexpr deliverables::Format kTgz = deliverables::Format::tgz;

// Only the cases, each with the archive format it is for, that are for this deliverable.
template <class Case> std::vector<Case> casesForThisDeliverable(const std::vector<Case> &all)
{
	std::vector<Case> ours;
	for (const Case &c : all)
		if (c.format == kArchiveFormat)
			ours.push_back(c);
	return ours;
}

// Only the cases of the tools that this deliverable runs.
std::vector<FailureCase> failureCases()
{
	return casesForThisDeliverable<FailureCase>({{"zipFails", kZip, "zip", false},
	                                             {"zipMissing", kZip, "zip", true},
	                                             {"tarFails", kTgz, "tar", false},
	                                             {"gzipFails", kTgz, "gzip", false},
	                                             {"tarMissing", kTgz, "tar", true},
	                                             {"gzipMissing", kTgz, "gzip", true}});
}

INSTANTIATE_TEST_SUITE_P(Tools, ArchiverFailure, ::testing::ValuesIn(failureCases()),
                         cases::CaseName());

// tar into gzip once hid tar's failure behind gzip's success.
TEST_F(ArchiveTest, AnEntryThatIsGoneFailsItsArchive)
{
	SState state = {};
	entry_ref ref;
	ASSERT_EQ(get_ref_for_path(at("gone").c_str(), &ref), B_OK);
	packFileOrDir(state, ref, false);
	EXPECT_EQ(state.errorCount, 1);
	EXPECT_EQ(stopAlerts().size(), 1u);
}

TEST_F(ArchiveTest, AnEntryWhoseFolderVanishedRunsNoArchiver)
{
	scratch::makeFolder(at("box"));
	scratch::writeFile(at("box/notes"), "1");
	entry_ref ref;
	ASSERT_EQ(get_ref_for_path(at("box/notes").c_str(), &ref), B_OK);
	ASSERT_EQ(remove(at("box/notes").c_str()), 0);
	ASSERT_EQ(remove(at("box").c_str()), 0);
	recordingStandIn(isZipProfile() ? "zip" : "tar");
	SState state = {};
	packFileOrDir(state, ref, false);
	EXPECT_EQ(state.errorCount, 1);
	EXPECT_EQ(stopAlerts().size(), 1u);
	EXPECT_TRUE(toolLog(isZipProfile() ? "zip" : "tar").empty());
}

// The names in the command are relative to the working folder, so where the entry's folder
// cannot be entered no archiver may run anywhere else.
TEST_F(ArchiveTest, AFolderThatCannotBeEnteredRunsNoArchiver)
{
	be_testing::setJournal(nullptr);
	std::string answer = scratch::answerWithoutRights([this] {
		char place[] = "/tmp/packlet-closed-XXXXXX";
		if (mkdtemp(place) == nullptr || chdir(place) != 0)
			return std::string("no scratch folder");
		std::string folder = place;
		std::string log = folder + "/archiver.log";
		std::string tool = isZipProfile() ? "zip" : "tar";
		scratch::writeFile(folder + "/" + tool, "#!/bin/sh\necho \"$*\" >> '" + log + "'\n", 0755);
		setenv("PATH", (folder + ":" + fSavedPath).c_str(), 1);
		mkdir((folder + "/box").c_str(), 0700);
		scratch::writeFile(folder + "/box/notes", "1");
		entry_ref ref;
		if (get_ref_for_path((folder + "/box/notes").c_str(), &ref) != B_OK)
			return std::string("no ref");
		chmod((folder + "/box").c_str(), 0600);
		SState state = {};
		packFileOrDir(state, ref, false);
		char cwd[4096];
		std::string result;
		if (state.errorCount != 1)
			result += "the error went uncounted; ";
		if (getcwd(cwd, sizeof cwd) == nullptr || folder != cwd)
			result += "the working folder moved; ";
		if (scratch::exists(log))
			result += "the archiver ran; ";
		chmod((folder + "/box").c_str(), 0700);
		if (system(("rm -rf '" + folder + "'").c_str()) != 0)
			result += "the scratch folder stayed; ";
		return result.empty() ? std::string("ok") : result;
	});
	EXPECT_EQ(answer, "ok");
}

TEST_F(ArchiveTest, WithoutMemoryForTheNameNothingRunsAndTheRunGoesOn)
{
	scratch::writeFile(at("first"), "1");
	scratch::writeFile(at("second"), "2");
	std::string tool = isZipProfile() ? "zip" : "tar";
	recordingStandIn(tool);
	gFailArrayAllocationIn = 1;
	run({"first", "second"});
	std::vector<std::string> texts = alertTexts();
	ASSERT_EQ(texts.size(), 2u);
	EXPECT_EQ(texts[0], "Memory allocationg error in " PRODUCT_WORD ".");
	EXPECT_EQ(texts[1], PRODUCT_WORD " v." PRODUCT_VERSION " :\n1 error detected.");
	EXPECT_EQ(toolLog(tool).size(), 1u) << "only the second entry ran its archiver";
	EXPECT_FALSE(scratch::exists(at("first" + archiveSuffix())));
	EXPECT_TRUE(scratch::exists(at("second" + archiveSuffix())));
}

// The "Last Error" texts of the run, in order.
std::vector<std::string> lastErrors(const std::vector<json::Value> &texts)
{
	std::vector<std::string> found;
	for (const json::Value &text : texts)
		if (text["label"].str() == "Last Error")
			found.push_back(text["text"].str());
	return found;
}

// The archiver's own last line of error output is the reason; it still reaches the caller's
// standard error whole; and the field keeps it while the entries after it succeed.
TEST_F(ArchiveTest, AFailingArchiverSaysWhyInLastError)
{
	scratch::writeFile(at("first"), "1");
	scratch::writeFile(at("second"), "2");
	// As each tool words it; tar's listing goes to the standard error too.
	const std::string tool = isZipProfile() ? "zip" : "gzip";
	const std::string message = isZipProfile() ? "zip I/O error: disk full" : "gzip: disk full";
	const std::string mark = fWork / "failed-once";
	standIn(tool, "if [ ! -e '" + mark + "' ]; then : > '" + mark + "'\n" + "echo '" + tool +
	                  ": first words' >&2; echo '" + message + "' >&2\n" +
	                  "echo >&2; exit 15; fi\nexec '" + realTool(tool) + "' \"$@\"");
	::testing::internal::CaptureStderr();
	run({"first", "second"});
	const std::string errors = ::testing::internal::GetCapturedStderr();
	EXPECT_NE(errors.find(tool + ": first words\n" + message + "\n"), std::string::npos) << errors;
	EXPECT_EQ(lastErrors(events("text")), std::vector<std::string>{"first: " + message});
	EXPECT_EQ(stopAlerts().size(), 1u);
	EXPECT_EQ(archiveMembers(at("second" + archiveSuffix())), std::vector<std::string>{"second"});
}

// An archiver that fails without a word: how it ended is the reason (the status that the shell
// gives for tar and gzip depends on the shell).
TEST_F(ArchiveTest, AnArchiverThatFailsSilentlySaysHowItEnded)
{
	scratch::writeFile(at("notes"), "1");
	standIn(isZipProfile() ? "zip" : "tar", "exit 12");
	run({"notes"});
	const std::vector<std::string> texts = lastErrors(events("text"));
	ASSERT_EQ(texts.size(), 1u);
	EXPECT_EQ(texts[0].rfind("notes: the archiver ended with status ", 0), 0u) << texts[0];
}

// Where the archive cannot be made, the system's reason is told, and no archiver runs.
TEST_F(ArchiveTest, AFolderThatCannotBeWrittenSaysWhyInLastError)
{
	scratch::makeFolder(at("locked"));
	scratch::writeFile(at("locked/b"), "b");
	if (geteuid() == 0) {
		ASSERT_TRUE(scratch::giveToNobody(fFolder.path()));
		ASSERT_TRUE(scratch::giveToNobody(fWork.path()));
	}
	recordingStandIn(isZipProfile() ? "zip" : "tar");
	const std::string answer = scratch::answerWithoutRights([this] {
		chmod(at("locked").c_str(), 0555);
		run({at("locked/b")});
		chmod(at("locked").c_str(), 0755);
		std::string joined;
		for (const std::string &text : lastErrors(events("text")))
			joined += text + "|";
		return joined + std::to_string(stopAlerts().size());
	});
	EXPECT_EQ(answer, "b: Permission denied|1");
	EXPECT_TRUE(toolLog(isZipProfile() ? "zip" : "tar").empty());
}

// Where no process can be started for the archiver, the entry fails loudly and leaves nothing.
TEST_F(ArchiveTest, WithoutAProcessForTheArchiverTheEntryFailsLoudly)
{
	scratch::writeFile(at("notes"), "notes");
	if (geteuid() == 0) {
		ASSERT_TRUE(scratch::giveToNobody(fFolder.path()));
		ASSERT_TRUE(scratch::giveToNobody(fWork.path()));
	}
	const std::string answer = scratch::answerWithoutRights([this] {
		const struct rlimit none = {0, 0};
		if (setrlimit(RLIMIT_NPROC, &none) != 0)
			return std::string("cannot limit the processes");
		entry_ref ref;
		if (get_ref_for_path(at("notes").c_str(), &ref) != B_OK)
			return std::string("no ref");
		SState state = {};
		packFileOrDir(state, ref, false);
		return std::to_string(state.errorCount) + " errors, " +
		       std::to_string(stopAlerts().size()) + " alerts, archive " +
		       (scratch::exists(at("notes" + archiveSuffix())) ? "left" : "gone");
	});
	EXPECT_EQ(answer, "1 errors, 1 alerts, archive gone");
}

// A stop that ends an entry's archiver ends the run: no alert for that entry, no summary, no later
// entry, and the entries before it stay archived.
TEST_F(ArchiveTest, AStopEndsTheRunWithoutAWordOfFailure)
{
	for (const char *name : {"first", "second", "third"})
		scratch::writeFile(at(name), name);
	int commands = 0;
	gBeforeCommand = [&](const char *) {
		if (++commands == 2)
			be_standin::request_stop(SIGINT);
	};
	run({"first", "second", "third"});
	be_standin::clear_stop();
	EXPECT_TRUE(events("alert").empty());
	EXPECT_TRUE(lastErrors(events("text")).empty());
	EXPECT_EQ(commands, 2) << "no entry starts after the stop";
	EXPECT_EQ(archiveMembers(at("first" + archiveSuffix())), std::vector<std::string>{"first"});
	EXPECT_FALSE(scratch::exists(at("third" + archiveSuffix())));
}

TEST_F(ArchiveTest, ATakenNameIsNeverReplacedNorAddedTo)
{
	scratch::writeFile(at("notes"), "new notes");
	scratch::writeFile(at("notes" + archiveSuffix()), "somebody's archive");
	run({"notes"});
	EXPECT_EQ(scratch::readFile(at("notes" + archiveSuffix())), "somebody's archive");
	EXPECT_EQ(archiveMembers(at("notes.1" + archiveSuffix())), std::vector<std::string>{"notes"});
}

TEST_F(ArchiveTest, ShiftStampsTheArchiveWithTheLocalDate)
{
	{
		scratch::TimeZone tokyo("JST-9");
		be_testing::setClock(990043200); // 2001-05-16 20:00 UTC, the 17th in Tokyo
		be_testing::setModifiers(B_SHIFT_KEY);
		scratch::writeFile(at("notes"), "1");
		run({"notes"});
	}
	EXPECT_EQ(archiveMembers(at("2001-05-17.notes" + archiveSuffix())),
	          std::vector<std::string>{"notes"});
}

// What tar makes of a name given on its command line when it decodes escapes: C's letter escapes,
// "\?" for DEL, up to three octal digits, a NUL ending the name; anything else stays as it is.
std::string decodedAsTarWould(const std::string &name)
{
	std::string out;
	for (size_t i = 0; i < name.size(); i++) {
		if (name[i] != '\\' || i + 1 == name.size()) {
			out += name[i];
			continue;
		}
		char next = name[++i];
		const std::string letters = "\\abfnrtv?";
		const std::string values = "\\\a\b\f\n\r\t\v\x7f";
		if (letters.find(next) != std::string::npos) {
			out += values[letters.find(next)];
		} else if (next >= '0' && next <= '7') {
			int value = 0;
			size_t digits = 0;
			for (; digits < 3 && i < name.size() && name[i] >= '0' && name[i] <= '7'; digits++)
				value = value * 8 + (name[i++] - '0');
			i--;
			if (value % 256 == 0)
				return out;
			out += char(value);
		} else {
			out += '\\';
			out += next;
		}
	}
	return out;
}

// A name of any bytes but NUL and '/', mostly pieces that some tool takes for something else.
std::string randomName(std::mt19937 &random)
{
	static const char *const kPieces[] = {
	    "\\", "\\\\", "\\0", "\\056", "\\057", "\\101", "\\n", "\\t", "\\b", "\\?", "\\x41", "'",
	    "\"", "$",    "`",   " ",     "\n",    "*",     "?",   "[a]", "-",   ".",   "..",    "~",
	    "%s", "\xff", "é",   "a",     "n",     "7",     "=",   ";",   "&",   "|",   "#",     "!"};
	std::string name;
	for (int pieces = 1 + int(random() % 8); pieces > 0; pieces--) {
		if (random() % 6 == 0) {
			char byte = char(1 + random() % 255);
			name += byte == '/' ? '\\' : byte;
		} else {
			name += kPieces[random() % (sizeof kPieces / sizeof kPieces[0])];
		}
	}
	return name == "." || name == ".." ? name + "x" : name;
}

// Random names, as files and as folders, each in a folder of its own beside the entry that its
// decoded form names: each archive holds exactly its entry, under its name, with its bytes.
TEST_F(ArchiveTest, AnyNameIsArchivedAsExactlyItsEntry)
{
	const char *seedText = getenv("ARCHIVE_NAME_SEED");
	unsigned seed = seedText != nullptr ? unsigned(strtoul(seedText, nullptr, 10)) : 20011222u;
	SCOPED_TRACE("ARCHIVE_NAME_SEED=" + std::to_string(seed));
	std::mt19937 random(seed);

	struct Case {
		std::string folder, name, data;
		std::vector<std::string> members, listing;
	};
	std::vector<Case> cases;
	std::vector<std::string> entries;
	for (int i = 0; i < 48; i++) {
		Case c;
		c.folder = at("case" + std::to_string(i));
		c.name = randomName(random);
		c.data = "bytes of case " + std::to_string(i);
		scratch::makeFolder(c.folder);
		std::string path = c.folder + "/" + c.name;
		if (i % 2 == 0) {
			scratch::writeFile(path, c.data);
			c.members = {memberName(c.name)};
		} else {
			scratch::makeFolder(path);
			scratch::writeFile(path + "/inner", c.data);
			c.members = {memberName(c.name) + "/", memberName(c.name) + "/inner"};
		}
		c.listing = {c.name, c.name + archiveSuffix()};
		std::string decoy = decodedAsTarWould(c.name);
		if (!decoy.empty() && decoy != c.name && decoy != "." && decoy != ".." &&
		    decoy.find('/') == std::string::npos) {
			scratch::writeFile(c.folder + "/" + decoy, "decoy");
			c.listing.push_back(decoy);
		}
		std::sort(c.listing.begin(), c.listing.end());
		entries.push_back(path);
		cases.push_back(c);
	}
	run(entries);

	EXPECT_TRUE(events("alert").empty());
	for (const Case &c : cases) {
		std::string archive = c.folder + "/" + c.name + archiveSuffix();
		EXPECT_EQ(scratch::listFolder(c.folder), c.listing) << c.name;
		EXPECT_EQ(archiveMembers(archive), c.members) << c.name;
		EXPECT_EQ(archiveData(archive), c.data) << c.name;
	}
}

enum Planted {
	LinkToFile,
	LinkToArchive,
	LinkToNothing,
	PlainFile,
	OtherArchive,
	LinkToNull,
	Fifo,
	FifoWithReader,
	LinkToFifo,
	Device
};

// When another program puts its entry at the chosen name: between the choice and the making of
// the archive, or after the archive was made, replacing it, just before the command runs.
enum Moment { AtCreation, BeforeCommand };

struct PlantCase {
	const char *label;
	Planted planted;
};

void PrintTo(const PlantCase &c, std::ostream *out)
{
	*out << c.label;
}

const PlantCase kPlantCases[] = {{"linkToFile", LinkToFile},
                                 {"linkToArchive", LinkToArchive},
                                 {"linkToNothing", LinkToNothing},
                                 {"plainFile", PlainFile},
                                 {"otherArchive", OtherArchive},
                                 {"linkToNull", LinkToNull},
                                 {"fifo", Fifo},
                                 {"fifoWithReader", FifoWithReader},
                                 {"linkToFifo", LinkToFifo},
                                 {"device", Device}};

class PlantedEntry : public ArchiveTest,
                     public ::testing::WithParamInterface<std::tuple<Moment, PlantCase>>
{
protected:
	// An archive of this deliverable's kind holding one file, made with the real tools.
	void makeArchive(const std::string &path, const std::string &member)
	{
		scratch::Folder place;
		scratch::writeFile(place / member, "somebody's " + member);
		std::string word = "'" + path + "'";
		std::string command = "cd '" + place.path() + "' && " +
		                      (isZipProfile() ? "zip -q " + word + " " + member
		                                      : "tar cf - " + member + " | gzip -c > " + word);
		ASSERT_EQ(scratch::runProgram({"sh", "-c", command}, {}), 0) << command;
	}

	// Puts an entry of the kind at path, whatever lies there; false when it cannot be made here.
	bool plant(Planted kind, const std::string &path)
	{
		unlink(path.c_str());
		switch (kind) {
		case PlainFile:
			scratch::writeFile(path, "somebody's file");
			return true;
		case OtherArchive:
			makeArchive(path, "other");
			return true;
		case LinkToNull:
			return symlink("/dev/null", path.c_str()) == 0;
		case Fifo:
		case FifoWithReader:
			return mkfifo(path.c_str(), 0666) == 0;
		case Device:
			return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
		default:
			return symlink(fTarget.c_str(), path.c_str()) == 0;
		}
	}

	// The kind of node at path, links not followed.
	static mode_t kindAt(const std::string &path)
	{
		struct stat st;
		return lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
	}

	std::string fTarget;
};

// Whatever stands at the name, or comes there, stays as it was, and so does what a link there
// points at: nothing is opened, followed, truncated or read, no run hangs, and the run either
// archives under the next free name or tells the failure.
TEST_P(PlantedEntry, StaysAsItWasAndTheRunNeverSucceedsWithoutTheArchive)
{
	const Moment moment = std::get<0>(GetParam());
	const Planted kind = std::get<1>(GetParam()).planted;
	if (kind == Device && geteuid() != 0)
		GTEST_SKIP() << "needs the superuser, who alone makes a device node";
	scratch::Folder outside;
	fTarget = outside / ("target" + archiveSuffix());
	const std::string planted = at("notes" + archiveSuffix());
	if (kind == LinkToFile)
		scratch::writeFile(fTarget, "precious");
	if (kind == LinkToArchive)
		makeArchive(fTarget, "kept");
	if (kind == LinkToFifo) {
		ASSERT_EQ(mkfifo(fTarget.c_str(), 0666), 0);
	}
	const std::string targetBefore = kind == LinkToFifo ? "" : scratch::readFile(fTarget);
	scratch::writeFile(at("notes"), "notes");

	bool planting = true;
	auto plantHere = [&](const char *) { planting = plant(kind, planted); };
	if (moment == AtCreation)
		gBeforeCreation = plantHere;
	else
		gBeforeCommand = plantHere;

	// A reader on the pipe, as another user's program would wait there.
	std::atomic<bool> runOver{false};
	std::string received;
	std::thread reader;
	if (kind == FifoWithReader) {
		reader = std::thread([&] {
			int fd = -1;
			while (!runOver && fd < 0) {
				fd = ::open(planted.c_str(), O_RDONLY | O_NONBLOCK);
				// The run's own archive may stand at the name until the pipe replaces it.
				struct stat st;
				if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode))) {
					close(fd);
					fd = -1;
				}
				if (fd < 0)
					usleep(1000);
			}
			for (bool last = false; fd >= 0 && !last;) {
				last = runOver;
				struct pollfd ready = {fd, POLLIN, 0};
				if (poll(&ready, 1, 20) > 0) {
					char bytes[4096];
					const ssize_t got = read(fd, bytes, sizeof bytes);
					if (got > 0)
						received.append(bytes, size_t(got));
				}
			}
			if (fd >= 0)
				close(fd);
		});
	}
	std::future<void> done = std::async(std::launch::async, [&] { run({"notes"}); });
	const bool finished = done.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
	if (!finished) {
		// Let a writer that blocked on a pipe go, so that the case ends.
		const int release = ::open(planted.c_str(), O_RDONLY | O_NONBLOCK);
		done.wait();
		close(release);
	}
	runOver = true;
	if (reader.joinable())
		reader.join();
	if (!planting)
		GTEST_SKIP() << "cannot make that kind of entry here";
	EXPECT_TRUE(finished) << "the run hung";

	switch (kind) {
	case PlainFile:
		EXPECT_EQ(scratch::readFile(planted), "somebody's file");
		break;
	case OtherArchive:
		EXPECT_EQ(archiveMembers(planted), std::vector<std::string>{"other"});
		break;
	case LinkToNull:
		EXPECT_EQ(scratch::linkTarget(planted), "/dev/null");
		EXPECT_EQ(kindAt("/dev/null"), S_IFCHR);
		break;
	case Fifo:
	case FifoWithReader:
		EXPECT_EQ(kindAt(planted), S_IFIFO);
		EXPECT_EQ(received, "") << "another's pipe received the archive";
		break;
	case Device:
		EXPECT_EQ(kindAt(planted), S_IFCHR);
		break;
	default:
		EXPECT_EQ(scratch::linkTarget(planted), fTarget) << "the link stays";
		if (kind == LinkToFifo) {
			EXPECT_EQ(kindAt(fTarget), S_IFIFO);
		} else {
			EXPECT_EQ(scratch::readFile(fTarget), targetBefore);
		}
		EXPECT_EQ(scratch::exists(fTarget), kind != LinkToNothing);
		break;
	}

	const std::string next = at("notes.1" + archiveSuffix());
	std::vector<std::string> texts = alertTexts();
	if (moment == AtCreation) {
		EXPECT_EQ(archiveMembers(next), std::vector<std::string>{"notes"})
		    << "the archive takes the next free name";
		EXPECT_TRUE(texts.empty());
	} else {
		EXPECT_FALSE(scratch::exists(next));
		EXPECT_EQ(stopAlerts().size(), 1u);
		ASSERT_FALSE(texts.empty());
		EXPECT_EQ(texts.back(), PRODUCT_WORD " v." PRODUCT_VERSION " :\n1 error detected.");
	}
}

INSTANTIATE_TEST_SUITE_P(Entries, PlantedEntry,
                         ::testing::Combine(::testing::Values(AtCreation, BeforeCommand),
                                            ::testing::ValuesIn(kPlantCases)),
                         [](const ::testing::TestParamInfo<std::tuple<Moment, PlantCase>> &info) {
	                         return std::string(std::get<0>(info.param) == AtCreation
	                                                ? "atCreation_"
	                                                : "beforeCommand_") +
	                                std::get<1>(info.param).label;
                         });

// In a folder where every user may make entries (mode 1777), another user's pipe at the name,
// with its reader waiting, receives nothing: the archive takes the next free name.
TEST_F(ArchiveTest, AnotherUsersPipeInASharedFolderReceivesNothing)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "another user's entries need the superuser to make them";
	char place[] = "/tmp/packlet-shared-XXXXXX";
	ASSERT_NE(mkdtemp(place), nullptr);
	const std::string shared = place;
	ASSERT_EQ(chmod(place, 01777), 0);
	scratch::writeFile(shared + "/notes", "private notes", 0600);
	const std::string fifo = shared + "/notes" + archiveSuffix();
	int ready[2], done[2], result[2];
	ASSERT_EQ(pipe(ready), 0);
	ASSERT_EQ(pipe(done), 0);
	ASSERT_EQ(pipe(result), 0);
	pid_t other = -1;
	gBeforeCreation = [&](const char *) {
		other = fork();
		if (other == 0) {
			// Only what is safe after a fork: the other user makes the pipe and reads it until
			// the run is over.
			close(done[1]);
			long received = -1;
			if (setgid(65534) == 0 && setuid(65534) == 0 && mkfifo(fifo.c_str(), 0622) == 0) {
				const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
				received = fd >= 0 ? 0 : -1;
				char byte = 1;
				ssize_t written = write(ready[1], &byte, 1);
				(void)written;
				for (bool over = false; fd >= 0 && !over;) {
					struct pollfd waits[2] = {{fd, POLLIN, 0}, {done[0], POLLIN, 0}};
					poll(waits, 2, 1000);
					char bytes[4096];
					const ssize_t got = read(fd, bytes, sizeof bytes);
					if (got > 0)
						received += got;
					over = (waits[1].revents & (POLLIN | POLLHUP)) != 0;
				}
			} else {
				char byte = 0;
				ssize_t written = write(ready[1], &byte, 1);
				(void)written;
			}
			ssize_t written = write(result[1], &received, sizeof received);
			_exit(written == sizeof received ? 0 : 1);
		}
		struct pollfd wait = {ready[0], POLLIN, 0};
		char byte = 0;
		if (poll(&wait, 1, 10000) > 0 && read(ready[0], &byte, 1) == 1 && byte == 1)
			return;
		ADD_FAILURE() << "the other user could not wait at the name";
	};
	run({shared + "/notes"});
	close(done[1]);
	long received = -1;
	struct pollfd wait = {result[0], POLLIN, 0};
	if (poll(&wait, 1, 10000) > 0 && read(result[0], &received, sizeof received) != sizeof received)
		received = -1;
	if (other > 0) {
		kill(other, SIGKILL);
		waitpid(other, nullptr, 0);
	}
	for (int fd : {ready[0], ready[1], done[0], result[0], result[1]})
		close(fd);

	EXPECT_EQ(received, 0) << "another user's pipe received the archive";
	struct stat st;
	ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
	EXPECT_TRUE(S_ISFIFO(st.st_mode));
	EXPECT_EQ(st.st_uid, 65534u);
	EXPECT_EQ(archiveMembers(shared + "/notes.1" + archiveSuffix()),
	          std::vector<std::string>{"notes"});
	scratch::removeAll(shared);
}

// Names that stay taken however often the archive gives way: the run tells the failure once it
// has tried a few, and leaves every one of them as it was.
TEST_F(ArchiveTest, ANameTakenAgainAndAgainFailsTheEntry)
{
	scratch::writeFile(at("notes"), "notes");
	int planted = 0;
	std::function<void(const char *)> plantAgain = [&](const char *path) {
		scratch::writeFile(at(path), "somebody's");
		planted++;
		gBeforeCreation = plantAgain;
	};
	gBeforeCreation = plantAgain;
	run({"notes"});
	gBeforeCreation = nullptr;
	EXPECT_GT(planted, 1);
	EXPECT_EQ(stopAlerts().size(), 1u);
	std::vector<std::string> listing = scratch::listFolder(fFolder.path());
	EXPECT_EQ(listing.size(), size_t(planted) + 1) << "nothing but what was planted is there";
	for (const std::string &name : listing) {
		if (name != "notes") {
			EXPECT_EQ(scratch::readFile(at(name)), "somebody's") << name;
		}
	}
}

// As one who is not the superuser, whom no mode stops from writing: a umask that takes the
// owner's writing away still gives a whole archive, with the mode that it gives a new file.
TEST_F(ArchiveTest, TheArchiveHasTheModeThatTheUmaskGivesANewFile)
{
	be_testing::setJournal(nullptr);
	// Copies of the archivers that the other user may run, wherever the real ones may not.
	scratch::Folder tools;
	ASSERT_EQ(chmod(tools.path().c_str(), 0755), 0);
	for (const char *tool : {"zip", "tar", "gzip"}) {
		const std::string copy = tools / tool;
		scratch::writeFile(copy, scratch::readFile(realTool(tool)), 0755);
		ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
	}
	const struct {
		mode_t umask;
		mode_t mode;
	} cases[] = {{027, 0640}, {0222, 0444}, {0277, 0400}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.umask);
		scratch::Folder folder;
		const std::string archive = folder / ("notes" + archiveSuffix());
		scratch::writeFile(folder / "notes", "notes");
		if (geteuid() == 0) {
			ASSERT_EQ(chown(folder.path().c_str(), 65534, 65534), 0);
			ASSERT_EQ(chown((folder / "notes").c_str(), 65534, 65534), 0);
		}
		std::string answer = scratch::answerWithoutRights([&] {
			setenv("PATH", (tools.path() + ":/usr/bin:/bin").c_str(), 1);
			entry_ref ref;
			if (get_ref_for_path((folder / "notes").c_str(), &ref) != B_OK)
				return std::string("no ref");
			umask(c.umask);
			SState state = {};
			packFileOrDir(state, ref, false);
			return std::to_string(state.errorCount) + " errors";
		});
		EXPECT_EQ(answer, "0 errors");
		struct stat st;
		ASSERT_EQ(lstat(archive.c_str(), &st), 0);
		EXPECT_EQ(st.st_mode & 07777, c.mode);
		EXPECT_EQ(archiveMembers(archive), std::vector<std::string>{"notes"});
	}
}

enum Cause { ArchiverMissing, NothingToDo, PartWrittenThenFailed, FileSystemFull };

struct LeftoverCase : cases::Named {
	Cause cause;
};

class FailedArchive : public ArchiveTest, public ::testing::WithParamInterface<LeftoverCase>
{
protected:
	void TearDown() override
	{
		if (!fMount.empty())
			umount2(fMount.c_str(), MNT_DETACH);
		ArchiveTest::TearDown();
	}
	std::string fMount;
};

// A failed zip leaves no archive, broken or empty, to take the name from the next run; tar and
// gzip leave what they wrote, as their command always did.
TEST_P(FailedArchive, LeavesNoZipAndKeepsWhatTarAndGzipWrote)
{
	const Cause cause = GetParam().cause;
	std::string folder = fFolder.path();
	std::string content = "notes";
	if (cause == FileSystemFull) {
		folder = at("small");
		if (geteuid() != 0)
			GTEST_SKIP() << "needs the superuser, who alone mounts the small file system it fills";
		scratch::makeFolder(folder);
		if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") != 0)
			GTEST_SKIP() << "cannot mount a small file system here";
		fMount = folder;
		// Random bytes, which no archiver can make smaller than the room that is left.
		std::mt19937 random(17);
		content.clear();
		for (int i = 0; i < 150 * 1024; i++)
			content += char(random());
	}
	const std::string entry = folder + "/notes";
	scratch::writeFile(entry, content);
	const std::string archiver = isZipProfile() ? "zip" : "gzip";
	if (cause == ArchiverMissing) {
		for (const char *tool : {"zip", "tar", "gzip"})
			if (tool != (isZipProfile() ? std::string("zip") : std::string("tar")))
				scratch::makeLink(realTool(tool), fTools + "/" + tool);
		setenv("PATH", fTools.c_str(), 1);
	}
	if (cause == NothingToDo)
		gBeforeCommand = [&](const char *) { unlink(entry.c_str()); };
	if (cause == PartWrittenThenFailed)
		standIn(archiver, isZipProfile() ? "printf 'PK\\003\\004part'; exit 2"
		                                 : "cat > /dev/null; printf 'part'; exit 1");
	run({entry});

	EXPECT_EQ(stopAlerts().size(), 1u);
	const std::string archive = entry + archiveSuffix();
	if (isZipProfile()) {
		EXPECT_FALSE(scratch::exists(archive));
	} else {
		EXPECT_TRUE(scratch::exists(archive)) << "what the command wrote stays";
		if (cause == PartWrittenThenFailed) {
			EXPECT_EQ(scratch::readFile(archive), "part");
		}
	}
	if (cause != NothingToDo) {
		EXPECT_EQ(scratch::readFile(entry), content);
	}
}

INSTANTIATE_TEST_SUITE_P(Causes, FailedArchive,
                         ::testing::Values(LeftoverCase{"archiverMissing", ArchiverMissing},
                                           LeftoverCase{"nothingToDo", NothingToDo},
                                           LeftoverCase{"partWritten", PartWrittenThenFailed},
                                           LeftoverCase{"fileSystemFull", FileSystemFull}),
                         cases::CaseName());

// A folder moved while the run goes on keeps its entries: each is archived where it now lies.
TEST_F(ArchiveTest, TheEntriesOfAFolderMovedDuringTheRunAreArchivedWhereTheyLieNow)
{
	const std::string box = at("box");
	const std::string moved = at("moved");
	scratch::makeFolder(box);
	std::vector<std::string> names, paths;
	for (int i = 0; i < 12; i++) {
		names.push_back("entry" + std::to_string(i));
		paths.push_back(box + "/" + names.back());
		scratch::writeFile(paths.back(), names.back());
	}
	const std::string tool = isZipProfile() ? "zip" : "tar";
	const std::string mark = fWork / "moved-once";
	standIn(tool, "if [ ! -e '" + mark + "' ]; then : > '" + mark + "'; mv '" + box + "' '" +
	                  moved + "'; fi\nexec '" + realTool(tool) + "' \"$@\"");
	run(paths, box);

	EXPECT_TRUE(events("alert").empty());
	for (const std::string &name : names)
		EXPECT_EQ(archiveMembers(moved + "/" + name + archiveSuffix()),
		          std::vector<std::string>{name})
		    << name;
}

struct SettingCase : cases::Named {
	deliverables::Format format; // of the deliverables the case is for
	const char *variable;
	const char *value;
};

class UserSetting : public ArchiveTest, public ::testing::WithParamInterface<SettingCase>
{
};

// The add-ons read no setting, so the options that the archivers would take from the
// environment change nothing: the archive holds everything, and the selection stays.
TEST_P(UserSetting, ChangesNeitherTheArchiveNorTheSelection)
{
	const SettingCase &c = GetParam();
	scratch::makeFolder(at("box"));
	scratch::writeFile(at("box/a.log"), "log");
	scratch::writeFile(at("box/b.txt"), "text");
	setenv(c.variable, c.value, 1);
	run({"box"});
	// The tools that read the archive back must not see it either.
	unsetenv(c.variable);
	EXPECT_TRUE(events("alert").empty());
	std::vector<std::string> members = archiveMembers(at("box" + archiveSuffix()));
	std::sort(members.begin(), members.end());
	EXPECT_EQ(members, (std::vector<std::string>{"box/", "box/a.log", "box/b.txt"}));
	EXPECT_EQ(scratch::readFile(at("box/a.log")), "log");
	EXPECT_EQ(scratch::readFile(at("box/b.txt")), "text");
}

// Only the settings that this deliverable's archivers read.
std::vector<SettingCase> settingCases()
{
	return casesForThisDeliverable<SettingCase>(
	    {{"zipopt", kZip, "ZIPOPT", "-m"},
	     {"zip", kZip, "ZIP", "-m -x *.log"},
	     {"tarOptions", kTgz, "TAR_OPTIONS", "--exclude=*.log --remove-files"},
	     {"gzip", kTgz, "GZIP", "-d"}});
}

INSTANTIATE_TEST_SUITE_P(Settings, UserSetting, ::testing::ValuesIn(settingCases()),
                         cases::CaseName());

struct ShellCase : cases::Named {
	const char *shell; // bound over /bin/sh, as some systems have it; nullptr for the system's own
};

class Shell : public ArchiveTest, public ::testing::WithParamInterface<ShellCase>
{
protected:
	// What body gives in a child process whose /bin/sh is the case's shell, bound there in a mount
	// namespace of its own; "skip: why" where no such namespace can be made.
	std::string answerWithShell(const std::function<std::string()> &body)
	{
		const char *shell = GetParam().shell;
		if (shell != nullptr && access(shell, X_OK) != 0)
			return std::string("skip: ") + shell + " is not installed";
		return scratch::answerInChild([&] {
			if (shell != nullptr) {
				if (unshare(CLONE_NEWNS) != 0)
					return std::string("skip: no private mount namespace here: ") + strerror(errno);
				if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
				    mount(shell, "/bin/sh", nullptr, MS_BIND, nullptr) != 0)
					return std::string("skip: cannot bind ") + shell +
					       " over /bin/sh: " + strerror(errno);
			}
			return body();
		});
	}

	// Archives the entry in this process, with the errors it counted.
	static std::string archive(const std::string &path, bool isDirectory)
	{
		entry_ref ref;
		if (get_ref_for_path(path.c_str(), &ref) != B_OK)
			return "no ref";
		SState state = {};
		packFileOrDir(state, ref, isDirectory);
		return std::to_string(state.errorCount) + " errors";
	}
};

#define SKIP_WHERE_TOLD(answer)                                                                    \
	if ((answer).rfind("skip: ", 0) == 0)                                                          \
	GTEST_SKIP() << (answer).substr(6)

// A shell function exported under the name of an archiver or of a built-in that the command
// calls never takes its place: the run makes the real archive.
TEST_P(Shell, TheArchiversAreTheToolsOnThePathNeverAnExportedFunction)
{
	scratch::makeFolder(at("box"));
	scratch::writeFile(at("box/notes"), "notes");
	const std::string answer = answerWithShell([this] {
		for (const char *name : {"zip", "tar", "gzip", "command", "test", "wait", "echo"})
			setenv((std::string("BASH_FUNC_") + name + "%%").c_str(), "() { :; }", 1);
		return archive(at("box"), true);
	});
	SKIP_WHERE_TOLD(answer);
	EXPECT_EQ(answer, "0 errors");
	std::vector<std::string> members = archiveMembers(at("box" + archiveSuffix()));
	std::sort(members.begin(), members.end());
	EXPECT_EQ(members, (std::vector<std::string>{"box/", "box/notes"}));
}

// The archivers run under the one shell that the run starts, as its children or as children of a
// subshell of its own, and no other program stands between: no second shell is started, and
// tar's failure is known without one.
TEST_P(Shell, TheArchiversRunUnderTheOneShellThatTheRunStarts)
{
	scratch::writeFile(at("notes"), "notes");
	const std::vector<std::string> tools =
	    isZipProfile() ? std::vector<std::string>{"zip"} : std::vector<std::string>{"tar", "gzip"};
	// Each notes its parent, then that one's parent, then the next one up.
	for (const std::string &tool : tools)
		standIn(tool, "p=$PPID; for i in 1 2 3; do printf '%s ' \"$p\"; "
		              "p=$(cut -d' ' -f4 /proc/$p/stat); done >> '" +
		                  fWork / tool + ".parents'\nexec '" + realTool(tool) + "' \"$@\"");
	const std::string answer = answerWithShell(
	    [this] { return archive(at("notes"), false) + " " + std::to_string(getpid()); });
	SKIP_WHERE_TOLD(answer);
	std::istringstream words(answer);
	std::string errors, unit;
	pid_t run = 0;
	words >> errors >> unit >> run;
	EXPECT_EQ(errors, "0");
	pid_t shell = 0;
	for (const std::string &tool : tools) {
		pid_t chain[3] = {};
		std::istringstream(scratch::readFile(fWork / tool + ".parents")) >> chain[0] >> chain[1] >>
		    chain[2];
		SCOPED_TRACE(tool);
		// The run's shell is the one whose parent is the run: the tool's parent, or its parent's;
		// a shell that ends in its last command becomes the tool itself.
		const pid_t runShell = chain[0] == run   ? run
		                       : chain[1] == run ? chain[0]
		                       : chain[2] == run ? chain[1]
		                                         : 0;
		EXPECT_NE(runShell, 0) << "run " << run << ", above the tool " << chain[0] << " "
		                       << chain[1] << " " << chain[2];
		if (shell == 0)
			shell = runShell;
		EXPECT_EQ(runShell, shell) << "each archiver has the same shell";
	}
	EXPECT_EQ(archiveMembers(at("notes" + archiveSuffix())), std::vector<std::string>{"notes"});
}

// tar into gzip once hid tar's failure behind gzip's success: a file that cannot be read inside
// a folder, or a name that vanished, fails the entry under every shell.
TEST_P(Shell, AnArchiverThatFailsFailsTheEntry)
{
	scratch::makeFolder(at("box"));
	scratch::writeFile(at("box/plain"), "plain");
	scratch::writeFile(at("box/secret"), "secret", 0);
	if (geteuid() == 0) {
		ASSERT_TRUE(scratch::giveToNobody(fFolder.path()));
	}
	const std::string answer = answerWithShell([this] {
		if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
			return std::string("child: cannot become nobody");
		return archive(at("box"), true) + ", " + archive(at("gone"), false);
	});
	SKIP_WHERE_TOLD(answer);
	EXPECT_EQ(answer, "1 errors, 1 errors") << "the unreadable file, then the vanished name";
}

// The archive holds exactly what the plain pipe of the same tar and gzip gives, byte for byte,
// whichever way the shell learns of tar's failure.
TEST_P(Shell, TheArchiveHoldsTheBytesOfThePlainPipe)
{
	if (isZipProfile())
		GTEST_SKIP() << "zip stores each file's time of last access, which reading it changes";
	scratch::writeFile(at("plain"), "plain text");
	scratch::makeFolder(at("box"));
	scratch::makeFolder(at("box/inner"));
	scratch::writeFile(at("box/inner/deep"), "deep");
	scratch::makeLink("inner/deep", at("box/shortcut"));
	scratch::makeLink("plain", at("link"));
	const std::vector<std::string> names = {"plain", "box",   "link",  "it's",       "a b",
	                                        "$HOME", "`x`;y", "-lead", "back\\slash"};
	for (const std::string &name : names)
		if (!scratch::exists(at(name)))
			scratch::writeFile(at(name), "content of " + name);
	const std::string answer = answerWithShell([&] {
		std::string result;
		for (const std::string &name : names) {
			const bool isFolder = name == "box";
			result += archive(at(name), isFolder) == "0 errors" ? "" : name + " failed; ";
			std::vector<char> word(shellWordLength(name.c_str(), true) + 1);
			writeShellWord(word.data(), name.c_str(), true);
			const std::string plain = fWork / "plain.tgz";
			const std::string pipe = "cd '" + fFolder.path() + "' && tar cvf - --no-unquote " +
			                         word.data() + " 2>/dev/null | gzip -9 > '" + plain + "'";
			if (system(pipe.c_str()) != 0)
				result += name + ": the plain pipe failed; ";
			else if (scratch::readFile(at(name + archiveSuffix())) != scratch::readFile(plain))
				result += name + ": other bytes; ";
		}
		return result.empty() ? std::string("same") : result;
	});
	SKIP_WHERE_TOLD(answer);
	EXPECT_EQ(answer, "same");
}

// The archiver writes into the archive as its standard output, and holds no other descriptor of
// the caller's, however many the caller left open.
TEST_P(Shell, TheArchiverHoldsTheArchiveAsItsOutputAndNothingElseOfTheCallers)
{
	scratch::writeFile(at("notes"), "notes");
	const std::string tool = isZipProfile() ? "zip" : "gzip";
	// bash reads the stand-in whatever the shell, and holds the script open besides.
	scratch::writeFile(fTools + "/" + tool,
	                   "#!/bin/bash\nreadlink /proc/$$/fd/1 > '" + fWork / "output" +
	                       "'\nls /proc/$$/fd | wc -l > '" + fWork / "count" + "'\nexec '" +
	                       realTool(tool) + "' \"$@\"\n",
	                   0755);
	setenv("PATH", (fTools + ":" + fSavedPath).c_str(), 1);
	const std::string answer = answerWithShell([this] {
		for (int i = 0; i < 1000; i++)
			if (open("/dev/null", O_RDONLY) < 0)
				return std::string("cannot open a thousand descriptors");
		return archive(at("notes"), false);
	});
	SKIP_WHERE_TOLD(answer);
	EXPECT_EQ(answer, "0 errors");
	EXPECT_EQ(scratch::readFile(fWork / "output"), at("notes" + archiveSuffix()) + "\n");
	EXPECT_LE(std::stoi(scratch::readFile(fWork / "count")), 4) << "0, 1, 2 and the script";
	EXPECT_EQ(archiveMembers(at("notes" + archiveSuffix())), std::vector<std::string>{"notes"});
}

// Every shell that Debian offers as /bin/sh; a case whose shell is not installed is skipped.
INSTANTIATE_TEST_SUITE_P(
    Shells, Shell,
    ::testing::Values(ShellCase{"systemShell", nullptr}, ShellCase{"boundDash", "/usr/bin/dash"},
                      ShellCase{"boundBash", "/bin/bash"},
                      ShellCase{"boundBusybox", "/bin/busybox"},
                      ShellCase{"boundMksh", "/bin/mksh"}, ShellCase{"boundPosh", "/bin/posh"},
                      ShellCase{"boundYash", "/usr/bin/yash"}, ShellCase{"boundZsh", "/bin/zsh"},
                      ShellCase{"boundKsh93", "/bin/ksh93"}),
    cases::CaseName());

} // namespace
