// Archiving entries with the real archivers: placement, contents, names that fight the shell,
// failures.
#include "AlertCheck.h"
#include "ArchiveProfile.h"
#include "Cases.h"
#include "RunFixture.h"

#include <InterfaceDefs.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The nth array allocation that asks not to throw fails, so a test can take the archive name's
// memory away. Every other allocation goes on as usual.
static std::atomic<int> gFailArrayAllocationIn{0};

// This replaces the global nothrow form for the whole test program, the code under test included.
// A countdown of 1 fails the very next such allocation, 2 the one after it.
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
	// The first half keeps an idle counter at 0 instead of letting it run negative. From 1, the
	// decrement reaches 0 and this call fails; later calls find 0 and go through.
	if (gFailArrayAllocationIn.load() > 0 && --gFailArrayAllocationIn == 0)
		return nullptr;
	// The function is noexcept, so a std::bad_alloc leaving it would end the process; callers of
	// this form expect a null pointer instead.
	try {
		return ::operator new[](size);
	} catch (...) {
		return nullptr;
	}
}

namespace
{

// The literals join without a blank, so for the word Packlet the title is "Packlet0.7.5".
// stopAlerts picks out the failure alerts by exactly this text.
const std::string kFailureTitle = PRODUCT_WORD "0.7.5";
const std::string kFailureText = PRODUCT_WORD "0.7.5 : Error during creation of zip archive.";

class ArchiveTest : public InProcessRun
{
protected:
	void SetUp() override
	{
		InProcessRun::SetUp();
		const char *path = getenv("PATH");
		// Copied into a string because a later setenv may invalidate what getenv returned. An
		// unset PATH gets a plain default, as a string can't be made from null.
		fSavedPath = path != nullptr ? path : "/usr/bin:/bin";
		fTools = fWork / "tools";
		scratch::makeFolder(fTools);
	}

	void TearDown() override
	{
		// PATH and the allocation countdown belong to the process, not to the fixture, so whatever
		// a test leaves in them would reach the next test.
		setenv("PATH", fSavedPath.c_str(), 1);
		gFailArrayAllocationIn = 0;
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
		// Built from the saved PATH, not the current one, so standing in for a second tool doesn't
		// put fTools in front twice.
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
		// Only text closed by a newline counts as a line: "a\nb\n" gives "a" and "b", and empty
		// text gives no lines. An argument that holds a newline would be split over several.
		for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
			lines.push_back(text.substr(start, end - start));
		return lines;
	}

	// Selects by title alone, in the order of the events; the text, button and kind of the alert
	// are left to expectAlert.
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

// A label may be set anew for each entry, so the last text wins. A label that never appeared gives
// an empty string.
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
	// rfind limited to position 0 is a test for the prefix: it gives 0 when the member starts with
	// "pictures", otherwise npos.
	for (const std::string &member : members)
		EXPECT_EQ(member.rfind("pictures", 0), 0u) << member;
	// Searched for one by one, so neither the order of the members nor entries for the folders
	// themselves matter.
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
	// The member's name alone would not tell a stored link from a stored copy of the file it
	// points to.
	EXPECT_TRUE(storedAsLink(archive));
}

TEST_F(ArchiveTest, EntriesLandBesideThemselvesInTheirOwnFolders)
{
	scratch::makeFolder(at("left"));
	scratch::makeFolder(at("right"));
	scratch::writeFile(at("left/one"), "1");
	scratch::writeFile(at("right/two"), "2");
	// Both entries go through one run, so the second also shows that the folder of the first isn't
	// kept. The members are bare names, without "left/" or "right/".
	run({at("left/one"), at("right/two")});
	EXPECT_EQ(archiveMembers(at("left/one" + archiveSuffix())), std::vector<std::string>{"one"});
	EXPECT_EQ(archiveMembers(at("right/two" + archiveSuffix())), std::vector<std::string>{"two"});
}

struct NameCase : cases::Named {
	std::string entry;
};

class HostileName : public ArchiveTest, public ::testing::WithParamInterface<NameCase>
{
};

// Each name reaches the archiver as exactly itself, and no part of it ever runs.
TEST_P(HostileName, IsArchivedUnderExactlyItsName)
{
	const std::string &name = GetParam().entry;
	scratch::writeFile(at(name), "content of " + name);
	run({name});
	std::string archiveName = name + archiveSuffix();
	// The whole folder is compared because a shell that ran part of a name would leave its mark
	// there: "$(touch owned)" would add a file "owned".
	std::vector<std::string> after = scratch::listFolder(fFolder.path());
	std::vector<std::string> expected = {name, archiveName};
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(after, expected) << "nothing but the archive appears beside the entry";
	EXPECT_EQ(archiveMembers(at(archiveName)), std::vector<std::string>{memberName(name)});
	EXPECT_TRUE(events("alert").empty());
	EXPECT_EQ(textOf(events("text"), "File name"), name);
}

// The longest names have 251 bytes, so with a four-byte suffix such as ".zip" the archive's name
// comes to exactly 255. The same length in single quotes also tries how the command copes when
// every character is special to the shell.
INSTANTIATE_TEST_SUITE_P(
    Names, HostileName,
    ::testing::Values(NameCase{"blank", "two words"}, NameCase{"singleQuote", "it's"},
                      NameCase{"quotesOnly", "'''"}, NameCase{"doubleQuote", "say \"hi\""},
                      NameCase{"dollar", "$HOME"}, NameCase{"substitution", "$(touch owned)"},
                      NameCase{"backQuote", "`touch owned`"},
                      NameCase{"semicolon", "a;touch owned;"}, NameCase{"newline", "line\nbreak"},
                      NameCase{"backslash", "back\\slash"}, NameCase{"star", "*"},
                      NameCase{"leadingHyphen", "-rf"}, NameCase{"hyphenOnly", "-"},
                      NameCase{"notUtf8", "caf\xe9 \xff\xfe"},
                      NameCase{"longest", std::string(255 - 4, 'n')},
                      NameCase{"longestQuotes", std::string(255 - 4, '\'')}),
    cases::CaseName());

// A 255-byte name is the longest the file system allows, so no archive name can be longer than
// it: the command still carries the whole name, and the failure is told.
TEST_F(ArchiveTest, ANameOfTheLongestLengthReachesTheArchiverWhole)
{
	std::string name(255, '\'');
	scratch::writeFile(at(name), "quotes");
	// Only the first archiver of the command is recorded, as it is the one that gets the entry's
	// name as an argument.
	recordingStandIn(isZipProfile() ? "zip" : "tar");
	run({name});
	std::vector<std::string> log = toolLog(isZipProfile() ? "zip" : "tar");
	ASSERT_EQ(log.size(), 1u);
	if (isZipProfile()) {
		// zip is given both names, the archive's being 255 + 4 = 259 bytes. tar writes to its
		// standard output, so its arguments hold the entry's name alone.
		EXPECT_EQ(log[0], "-ryq " + name + ".zip " + name);
	} else {
		EXPECT_EQ(log[0], "cvf - " + name);
	}
	EXPECT_EQ(stopAlerts().size(), 1u) << "an archive name past the file system's limit fails";
}

struct FailureCase : cases::Named {
	const char *profile; // the deliverable the case is for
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
		// PATH is fTools alone here, without the saved folders, or the real copy of the missing
		// tool would still be found. Both entries then fail, hence two failures.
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
	// The summary comes after the alerts of the single entries, so it is the last text. It reads
	// "1 error" for a tool that fails once and "2 errors" for a missing one.
	std::vector<std::string> texts = alertTexts();
	ASSERT_FALSE(texts.empty());
	EXPECT_EQ(texts.back(), PRODUCT_WORD " v.0.7.5 :\n" + std::to_string(expectedFailures) +
	                            (expectedFailures == 1 ? " error" : " errors") + " detected.");
}

// Only the cases of the tools that this deliverable runs.
std::vector<FailureCase> failureCases()
{
	std::vector<FailureCase> all = {
	    {"zipFails", "Packlet", "zip", false},   {"zipMissing", "Packlet", "zip", true},
	    {"tarFails", "Crushlet", "tar", false},  {"gzipFails", "Crushlet", "gzip", false},
	    {"tarMissing", "Crushlet", "tar", true}, {"gzipMissing", "Crushlet", "gzip", true}};
	std::vector<FailureCase> ours;
	// Compared as a std::string, since == on two C strings would compare their addresses. Packlet
	// keeps the two zip cases, Crushlet the four for tar and gzip.
	for (const FailureCase &c : all)
		if (std::string(c.profile) == PRODUCT_WORD)
			ours.push_back(c);
	return ours;
}

INSTANTIATE_TEST_SUITE_P(Tools, ArchiverFailure, ::testing::ValuesIn(failureCases()),
                         cases::CaseName());

// tar into gzip once hid tar's failure behind gzip's success.
TEST_F(ArchiveTest, AnEntryThatIsGoneFailsItsArchive)
{
	SState state = {};
	entry_ref ref;
	// A ref names a folder and a leaf, so it can be made for an entry that doesn't exist as long
	// as its folder does.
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
	// The ref has to be taken while the folder is there. Then the file goes before the folder,
	// because remove takes only an empty one.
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
	// The body reports through the returned string instead of EXPECT: each broken rule adds a
	// phrase, and "ok" means none was broken.
	std::string answer = scratch::answerWithoutRights([this] {
		// mkdtemp writes the final name over the X's, so this must be a writable array and not a
		// pointer to a literal.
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
		// 0600 leaves out the search bit, without which even the owner can't enter the folder. It
		// comes after the ref and the file are made, as both need to reach inside.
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
		// The search bit is given back first, or rm could not delete the file inside.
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
	// Armed last, right before the run, so that no earlier allocation uses up the countdown. It
	// hits "first" and is back at 0 for "second".
	gFailArrayAllocationIn = 1;
	run({"first", "second"});
	std::vector<std::string> texts = alertTexts();
	ASSERT_EQ(texts.size(), 2u);
	EXPECT_EQ(texts[0], "Memory allocationg error in " PRODUCT_WORD ".");
	EXPECT_EQ(texts[1], PRODUCT_WORD " v.0.7.5 :\n1 error detected.");
	EXPECT_EQ(toolLog(tool).size(), 1u) << "only the second entry ran its archiver";
	EXPECT_FALSE(scratch::exists(at("first" + archiveSuffix())));
	EXPECT_TRUE(scratch::exists(at("second" + archiveSuffix())));
}

TEST_F(ArchiveTest, ATakenNameIsNeverReplacedNorAddedTo)
{
	scratch::writeFile(at("notes"), "new notes");
	scratch::writeFile(at("notes" + archiveSuffix()), "somebody's archive");
	run({"notes"});
	EXPECT_EQ(scratch::readFile(at("notes" + archiveSuffix())), "somebody's archive");
	// The number goes between the entry's name and the suffix, as in "notes.1.zip", and the member
	// inside is still plain "notes".
	EXPECT_EQ(archiveMembers(at("notes.1" + archiveSuffix())), std::vector<std::string>{"notes"});
}

TEST_F(ArchiveTest, ShiftStampsTheArchiveWithTheLocalDate)
{
	{
		// POSIX zone offsets count westward, so "JST-9" lies nine hours ahead of UTC: 20:00 on the
		// 16th becomes 05:00 on the 17th. A stamp made from UTC would therefore show the wrong
		// day.
		scratch::TimeZone tokyo("JST-9");
		be_testing::setClock(990043200); // 2001-05-16 20:00 UTC, the 17th in Tokyo
		be_testing::setModifiers(B_SHIFT_KEY);
		scratch::writeFile(at("notes"), "1");
		run({"notes"});
	}
	EXPECT_EQ(archiveMembers(at("2001-05-17.notes" + archiveSuffix())),
	          std::vector<std::string>{"notes"});
}

} // namespace
