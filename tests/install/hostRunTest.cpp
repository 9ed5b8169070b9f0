// The images loaded by the host as the file manager loads them: alerts, archives and the window.
#include "ProgramFixture.h"

#include <string>
#include <time.h>
#include <vector>

namespace
{

// Drives each deliverable through the host on a scratch folder and checks the exit status, the
// archive made and the events in the journal. runOn builds the command line and starts the host;
// archive and members then find and list what was written, and alerts and journalEvents tell what
// the user would have seen. The expected statuses are 0 for a run that succeeds and 3 for one that
// is refused or meets an error.
class HostRun : public ProgramTest
{
protected:
	// Runs the deliverable through the host on the scratch folder with a journal.
	int runOn(std::vector<std::string> options, const std::string &folder,
	          const std::vector<std::string> &entries, std::vector<std::string> extra = {})
	{
		// The host's own options have to stand before the "--". With {"--shift"} and the entry
		// "notes" the line reads: --journal, its path, --shift, --, image, folder, notes.
		options.insert(options.begin(), {"--journal", journal()});
		options.push_back("--"); // an entry may begin with "-"
		options.push_back(GetParam().image);
		options.push_back(folder);
		options.insert(options.end(), entries.begin(), entries.end());
		return runHost(options, extra);
	}
	// The suffix is added to the whole name: "notes" gives "notes.zip" or "notes.tgz", depending
	// on the deliverable.
	std::string archive(const std::string &name) const
	{
		return fFolder / (name + GetParam().suffix);
	}
	std::vector<std::string> members(const std::string &name) const
	{
		// Making one side a std::string compares the characters and not two pointers. A suffix
		// other than ".zip" is read as a tgz.
		return GetParam().suffix == std::string(".zip") ? scratch::zipMembers(archive(name))
		                                                : scratch::tgzMembers(archive(name));
	}

	scratch::Folder fFolder;
};

// One refused launch: how the host is called, the alert expected, and whether the status window
// had been shown by then.
struct AlertCase {
	const char *label;
	std::vector<std::string> options;
	bool plainFileAsFolder;
	bool withEntry;
	const char *text; // "@" stands for the product word
	bool windowShown;
};

// Copies the text character by character and puts the word in for each "@"; text without one comes
// back unchanged.
std::string withWord(const std::string &text, const std::string &word)
{
	std::string out;
	for (char c : text)
		out += c == '@' ? word : std::string(1, c);
	return out;
}

// Each row has one thing wrong. The plain file is passed with an entry, so the missing selection
// cannot be what is refused, and the power-off row is refused before a window appears.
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
		// The cases share one journal path, so the file of the previous case goes first and the
		// counts below belong to this run. On the first pass there is nothing to remove, which
		// does no harm.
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
	// The member is the bare name, without the path of the folder.
	EXPECT_EQ(members("notes"), std::vector<std::string>{"notes"});
	EXPECT_TRUE(alerts().empty());
}

// Today by local time as year, month and day: ten characters and the terminator, which fit the 16
// bytes.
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
	// The date and a dot go before the name, so the archive is the date, then ".notes" and the
	// suffix. Either date will do.
	bool found =
	    scratch::exists(archive(before + ".notes")) || scratch::exists(archive(after + ".notes"));
	EXPECT_TRUE(found) << "folder holds: "
	                   << ::testing::PrintToString(scratch::listFolder(fFolder.path()));
}

TEST_P(HostRun, FilesArchivesWhatIsThereAndNamesWhatIsNot)
{
	scratch::writeFile(fFolder / "notes", "some notes");
	std::string before = localDate();
	// Calls runHost directly, because runOn puts "--" before the paths and here an option has to
	// count after them. The status is 3 although the file that exists is archived: one missing
	// path is enough.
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
	// The missing path is reported in the output and not by an alert.
	EXPECT_TRUE(alerts().empty());
}

TEST_P(HostRun, HostileNamesRoundTrip)
{
	// Each name would go wrong in its own way if it reached a shell or an option parser
	// unprotected: an open quote, a command substitution, a leading dash, separators with
	// backticks and double quotes, and a newline.
	std::vector<std::string> names = {"it's here", "$(touch owned)", "-rf", "a;b`c`\"d\"",
	                                  "line\nbreak"};
	for (const std::string &name : names)
		scratch::writeFile(fFolder / name, name);
	ASSERT_EQ(runOn({}, fFolder.path(), names), 0) << fOutput;
	for (const std::string &name : names) {
		// A tgz lists a name that begins with a dash behind "./", so "-rf" is expected as "./-rf";
		// a zip lists it as it is.
		std::string expected =
		    GetParam().suffix == std::string(".tgz") && name[0] == '-' ? "./" + name : name;
		EXPECT_EQ(members(name), std::vector<std::string>{expected}) << name;
	}
	// This file would appear if the second name were run as a command in the folder.
	EXPECT_FALSE(scratch::exists(fFolder / "owned"));
	EXPECT_TRUE(alerts().empty());
}

TEST_P(HostRun, AFailingArchiverIsReportedWithTheStopAlert)
{
	scratch::Folder tools;
	std::string tool = GetParam().suffix == std::string(".zip") ? "zip" : "tar";
	scratch::writeFile(tools / tool, "#!/bin/sh\nexit 2\n", 0755);
	scratch::writeFile(fFolder / "notes", "some notes");
	const char *path = getenv("PATH");
	ASSERT_EQ(runOn({}, fFolder.path(), {"notes"},
	                {"PATH=" + tools.path() + ":" + (path != nullptr ? path : "/usr/bin:/bin")}),
	          3)
	    << fOutput;
	std::vector<json::Value> shown = alerts();
	// Two alerts are expected in this order: the failure itself, then the summary that counts the
	// errors.
	ASSERT_EQ(shown.size(), 2u) << fOutput;
	std::string word = GetParam().name;
	EXPECT_EQ(shown[0]["title"].str(), word + "0.7.5");
	EXPECT_EQ(shown[0]["text"].str(), word + "0.7.5 : Error during creation of zip archive.");
	EXPECT_EQ(shown[0]["type"].num(), 4);
	EXPECT_EQ(shown[1]["text"].str(), word + " v.0.7.5 :\n1 error detected.");
	EXPECT_NE(fOutput.find("Error during creation"), std::string::npos)
	    << "an alert nobody answers in person still reaches standard error";
}

TEST_P(HostRun, TheWindowIsShownCountedAndClosed)
{
	for (const char *name : {"a", "b", "c"})
		scratch::writeFile(fFolder / name, name);
	// The screen size is fixed because the frame and the limits below are exact numbers.
	ASSERT_EQ(runOn({"--screen", "1024x768"}, fFolder.path(), {"a", "b", "c"}), 0) << fOutput;
	std::vector<json::Value> lines = scratch::readJournal(journal());
	// front() and back() need at least one line.
	ASSERT_FALSE(lines.empty());
	const json::Value &shown = lines.front();
	ASSERT_EQ(shown["event"].str(), "window-shown");
	EXPECT_EQ(shown["title"].str(), std::string(GetParam().name) + " Status");
	EXPECT_EQ(shown["frame"][0].num(), 386.5);
	EXPECT_EQ(shown["frame"][1].num(), 303.5);
	EXPECT_EQ(shown["frame"][2].num(), 666.5);
	// The height is taken from the frame and not fixed here. Both height limits equal it, so the
	// window may change in width, from 280 to 1003, but not in height. The frame opens at the
	// least width: 666.5 - 386.5 = 280.
	double height = shown["frame"][3].num() - shown["frame"][1].num();
	EXPECT_EQ(shown["limits"][0].num(), 280);
	EXPECT_EQ(shown["limits"][1].num(), 1003);
	EXPECT_EQ(shown["limits"][2].num(), height);
	EXPECT_EQ(shown["limits"][3].num(), height);
	EXPECT_EQ(shown["flags"].num(), 0x68);
	EXPECT_EQ(shown["views"].array.size(), 7u);

	// Collects the counter beside the bar in journal order, passing over bar events that lack it
	// or carry it empty. Three entries count from "0 of 3" to "2 of 3"; a "3 of 3" would fail the
	// test.
	std::vector<std::string> trailing;
	for (const json::Value &line : lines)
		if (line["event"].str() == "bar" && line.has("trailing") && line["trailing"].str() != "")
			trailing.push_back(line["trailing"].str());
	EXPECT_EQ(trailing, (std::vector<std::string>{"0 of 3", "1 of 3", "2 of 3"}));
	EXPECT_EQ(lines.back()["event"].str(), "window-closed");
}

INSTANTIATE_TEST_SUITE_P(Deliverables, HostRun, ::testing::ValuesIn(deliverables()),
                         cases::CaseName());

} // namespace
