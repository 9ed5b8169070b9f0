// Naming the archive and quoting names for the shell.
#include "ArchiveProfile.h"
#include "Cases.h"
#include "Run.h"
#include "Scratch.h"

#include <Path.h>
#include <PlatformTesting.h>

#include <gtest/gtest.h>
#include <random>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace
{

// Checks that uniqueName picks a name nothing in the folder has, and that shellWordLength and
// writeShellWord quote a name so that a real shell gives back the same bytes. The name cases come
// from a table: each fills a scratch folder, fixes the clock and the time zone, and compares the
// name returned, with "%" replaced by archiveSuffix() so that the table holds for whichever suffix
// is in use. The shell cases print random quoted names through a shell into a file and read it
// back.
enum Kind { File, Folder, Link };
enum Keys { None, Shift, Control, Both };

struct Existing {
	std::string name; // "%" stands for the suffix
	Kind kind;
};

struct NameCase : cases::Named {
	std::string entry;
	std::vector<Existing> existing;
	Keys keys;
	time_t now;
	std::string expected; // "%" stands for the suffix
};

// Replaces each "%" and copies the other characters. If the suffix were ".zip", "notes.1%" would
// become "notes.1.zip".
std::string withSuffix(const std::string &pattern)
{
	std::string out;
	for (char c : pattern)
		out += c == '%' ? archiveSuffix() : std::string(1, c);
	return out;
}

// Chosen so that the UTC day and the local day differ: a stamp made from UTC would say the 16th,
// while the cases expect the 17th.
const time_t k17May2001 = 990043200;     // 2001-05-16 20:00 UTC: the 17th in Tokyo
const time_t k5January2002 = 1010188800; // 2002-01-05 00:00 UTC: 09:00 in Tokyo

class UniqueName : public ::testing::TestWithParam<NameCase>
{
protected:
	void SetUp() override { be_testing::reset(); }
	void TearDown() override { be_testing::reset(); }
	// In this POSIX notation the sign is reversed: "JST-9" lies nine hours ahead of UTC. Without a
	// fixed zone the expected dates would depend on the machine.
	scratch::TimeZone fZone{"JST-9"};
	scratch::Folder fFolder;
};

TEST_P(UniqueName, NamesNothingThatIsThere)
{
	const NameCase &c = GetParam();
	scratch::writeFile(fFolder / c.entry, "entry");
	// A link is made to a target that does not exist. A check that follows links would call its
	// name free, yet the takenByALink case expects "notes.1%".
	for (const Existing &e : c.existing) {
		std::string path = fFolder / withSuffix(e.name);
		if (e.kind == File)
			scratch::writeFile(path, "taken");
		else if (e.kind == Folder)
			scratch::makeFolder(path);
		else
			scratch::makeLink("nowhere", path);
	}
	be_testing::setClock(c.now);
	SState state = {};
	// Both sets the two flags together, which lets the table pin down that the suffix date then
	// wins.
	state.datePrefix = c.keys == Shift || c.keys == Both;
	state.dateSuffix = c.keys == Control || c.keys == Both;
	// The result is the bare name without its folder, in an array the caller owns and must release
	// with delete[].
	char *name = uniqueName(state, BPath((fFolder / c.entry).c_str()));
	ASSERT_NE(name, nullptr);
	EXPECT_EQ(std::string(name), withSuffix(c.expected));
	delete[] name;
}

// Numbers are tried from 1 upwards and the first free one is taken, so with "notes%" and
// "notes.2%" there the answer is "notes.1%". The number follows the date and precedes the suffix,
// as in "notes_17052001.1%". Only the stamped name is tested for being taken, so a plain "notes%"
// does not matter under Control. The January cases hold day and month to two digits: "05012002".
INSTANTIATE_TEST_SUITE_P(
    Names, UniqueName,
    ::testing::Values(
        NameCase{"free", "notes", {}, None, k17May2001, "notes%"},
        NameCase{"takenByAFile", "notes", {{"notes%", File}}, None, k17May2001, "notes.1%"},
        NameCase{"takenByAFolder", "notes", {{"notes%", Folder}}, None, k17May2001, "notes.1%"},
        NameCase{"takenByALink", "notes", {{"notes%", Link}}, None, k17May2001, "notes.1%"},
        NameCase{"firstTwoTaken",
                 "notes",
                 {{"notes%", File}, {"notes.1%", File}},
                 None,
                 k17May2001,
                 "notes.2%"},
        NameCase{"firstFreeNumber",
                 "notes",
                 {{"notes%", File}, {"notes.2%", File}},
                 None,
                 k17May2001,
                 "notes.1%"},
        NameCase{"entryWithTheSuffix", "notes.zip", {}, None, k17May2001, "notes.zip%"},
        NameCase{"shift", "notes", {}, Shift, k17May2001, "2001-05-17.notes%"},
        NameCase{"control", "notes", {}, Control, k17May2001, "notes_17052001%"},
        NameCase{"bothControlWins", "notes", {}, Both, k17May2001, "notes_17052001%"},
        NameCase{"stampedTaken",
                 "notes",
                 {{"notes_17052001%", File}},
                 Control,
                 k17May2001,
                 "notes_17052001.1%"},
        NameCase{"plainTakenDoesNotMatter",
                 "notes",
                 {{"notes%", File}},
                 Control,
                 k17May2001,
                 "notes_17052001%"},
        NameCase{"prefixTaken",
                 "notes",
                 {{"2001-05-17.notes%", File}},
                 Shift,
                 k17May2001,
                 "2001-05-17.notes.1%"},
        NameCase{"twoDigitDayControl", "notes", {}, Control, k5January2002, "notes_05012002%"},
        NameCase{"twoDigitDayShift", "notes", {}, Shift, k5January2002, "2002-01-05.notes%"}),
    cases::CaseName());

// The archiver adds to an archive that is there, so a folder that cannot be listed must not
// make every name look free.
TEST(UniqueNameUnlistable, ChecksEachCandidateByItsPath)
{
	std::string answer = scratch::answerWithoutRights([] {
		char place[] = "/tmp/packlet-unlistable-XXXXXX";
		if (mkdtemp(place) == nullptr)
			return std::string("no scratch folder");
		std::string folder = place;
		scratch::writeFile(folder + "/notes", "entry");
		scratch::writeFile(folder + "/notes" + archiveSuffix(), "taken");
		// 0300 leaves write and search rights but no read right: a file can still be reached by
		// its path, while listing the folder fails.
		chmod(folder.c_str(), 0300);
		SState state = {};
		char *name = uniqueName(state, BPath((folder + "/notes").c_str()));
		chmod(folder.c_str(), 0700);
		unlink((folder + "/notes").c_str());
		unlink((folder + "/notes" + archiveSuffix()).c_str());
		rmdir(folder.c_str());
		// Building a std::string from a null pointer is undefined, so a missing name gets a text
		// of its own and the test fails readably.
		std::string chosen = name != nullptr ? name : "(none)";
		delete[] name;
		return chosen;
	});
	EXPECT_EQ(answer, "notes.1" + archiveSuffix());
}

// The word goes into the command as it stands, so its own quoting must do all the protecting.
// printf '%s' adds no newline, and the file keeps the output byte for byte. The folder's path must
// hold no single quote, as it stands between two.
std::string throughTheShell(const std::string &word, const std::string &scratchFolder)
{
	std::string out = scratchFolder + "/out";
	std::string command = "printf '%s' " + word + " > '" + out + "'";
	EXPECT_EQ(system(command.c_str()), 0) << command;
	return scratch::readFile(out);
}

std::string shellWord(const std::string &name, bool guardHyphen)
{
	// One byte more than the stated length, for the closing NUL. The buffer starts out all NUL, so
	// a word shorter than stated leaves an early NUL, and the strlen comparison below catches it.
	std::string word(shellWordLength(name.c_str(), guardHyphen) + 1, '\0');
	writeShellWord(&word[0], name.c_str(), guardHyphen);
	EXPECT_EQ(word.back(), '\0');
	word.pop_back();
	EXPECT_EQ(word.size(), strlen(word.c_str())) << "the length given is the length written";
	return word;
}

// Any name the file system can hold (every byte but NUL and '/') comes back from the shell
// unchanged, and a leading hyphen comes back behind "./".
TEST(ShellWord, RandomNamesComeBackFromTheShellUnchanged)
{
	scratch::Folder folder;
	// A fixed seed gives the same names on each run with the same library, so a failing round can
	// be repeated.
	std::mt19937 random(20010517);
	std::uniform_int_distribution<int> length(1, 255);
	std::uniform_int_distribution<int> byte(1, 255);
	std::uniform_int_distribution<int> special(0, 7);
	const char hostile[] = "'\"$`\\;*\n -";
	for (int round = 0; round < 300; round++) {
		std::string name;
		for (int i = length(random); i > 0; i--) {
			// About one character in eight is drawn from the hostile set. The "- 1" leaves out the
			// literal's closing NUL, which would cut the name short.
			char c = special(random) == 0 ? hostile[byte(random) % (sizeof hostile - 1)]
			                              : char(byte(random));
			name += c == '/' ? '_' : c;
		}
		bool guard = round % 2 == 0;
		// Guarding takes turns with the rounds. "-x" comes back as "./-x" with the guard and as
		// "-x" without it; names that do not begin with a hyphen are the same either way.
		std::string expected = guard && name[0] == '-' ? "./" + name : name;
		ASSERT_EQ(throughTheShell(shellWord(name, guard), folder.path()), expected)
		    << "round " << round;
	}
}

} // namespace
