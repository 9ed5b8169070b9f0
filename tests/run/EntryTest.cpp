// The add-on entry: launch checks, the walk over the selection, the catch-all and the summary.
#include "RecordingPack.h"
#include "RunFixture.h"

#include "AlertCheck.h"
#include "Cases.h"

#include <InterfaceDefs.h>

#include <algorithm>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

// Drives the add-on entry in this process over a scratch folder and judges it from two records:
// the calls that reached the recording packFileOrDir, and the journal of window, bar, text and
// alert events. A test lays out its entries, arms a fault or a key state if it needs one, calls
// run(), and only then reads the records. The recorder's state is global and outlives a test, so
// the fixture clears it each time. Arming has to come after SetUp, which resets the platform's
// test state, and before run(), which returns when the whole run is over.
const std::string kErrorTitle = PRODUCT_WORD " Error :\n";

class EntryTest : public InProcessRun
{
protected:
	void SetUp() override
	{
		// The base goes first: it resets the platform, opens the journal and queues the alert
		// answers. It knows nothing of the recorder's globals, so without the lines after it one
		// test's calls and faults would leak into the next.
		InProcessRun::SetUp();
		gPackCalls.clear();
		// 0 never matches: packFileOrDir records its call before it compares, so the size it
		// compares with is at least 1.
		gPackThrowAt = 0;
		gPackErrorsEach = 0;
	}
};

struct KeysCase : cases::Named {
	uint32 keys;
	bool datePrefix;
	bool dateSuffix;
};

class ModifierKeys : public EntryTest, public ::testing::WithParamInterface<KeysCase>
{
};

TEST_P(ModifierKeys, SetTheDateFlagsOfTheRun)
{
	const KeysCase &c = GetParam();
	be_testing::setModifiers(c.keys);
	scratch::writeFile(at("notes"), "text");
	run({"notes"});
	// An ASSERT, because the next lines index the first call and would read past the end of an
	// empty vector.
	ASSERT_EQ(gPackCalls.size(), 1u);
	EXPECT_EQ(gPackCalls[0].datePrefix, c.datePrefix);
	EXPECT_EQ(gPackCalls[0].dateSuffix, c.dateSuffix);
}

// The "both" row expects both flags true: the entry only passes the keys on, and uniqueName
// decides later which flag wins. The "others" row shows that further modifiers set neither flag.
INSTANTIATE_TEST_SUITE_P(
    Keys, ModifierKeys,
    ::testing::Values(KeysCase{"none", 0, false, false},
                      KeysCase{"shift", B_SHIFT_KEY, true, false},
                      KeysCase{"control", B_CONTROL_KEY, false, true},
                      KeysCase{"both", B_SHIFT_KEY | B_CONTROL_KEY, true, true},
                      KeysCase{"others", B_COMMAND_KEY | B_OPTION_KEY, false, false}),
    cases::CaseName());

TEST_F(EntryTest, MachineOffShowsOnlyTheAlert)
{
	be_testing::setComputerOn(false);
	scratch::writeFile(at("notes"), "text");
	run({"notes"});
	// The whole journal is compared, so a window shown or closed beside the alert fails the test
	// as well.
	EXPECT_EQ(eventNames(), std::vector<std::string>{"alert"});
	EXPECT_EQ(alertTexts(), std::vector<std::string>{
	                            "Please power-on your computer before running " PRODUCT_WORD});
	// Counts windows made, not shown: one that was built and dropped before Show would leave no
	// "window-shown" event.
	EXPECT_EQ(be_testing::creations("BWindow"), 0);
	EXPECT_TRUE(gPackCalls.empty());
}

// Each early ending shows its one alert while the window is up, then closes the window.
struct EndingCase : cases::Named {
	const char *launch;  // the launch folder's name below the scratch folder; "" for itself
	bool withRefs;       // whether the message has a "refs" field
	const char *failing; // the operation that fails once, or nullptr
	const char *text;
};

class EarlyEnding : public EntryTest, public ::testing::WithParamInterface<EndingCase>
{
};

TEST_P(EarlyEnding, ShowsItsAlertBetweenTheWindowAndItsClosing)
{
	const EndingCase &c = GetParam();
	scratch::writeFile(at("notes"), "text");
	// The count is 1-based, so 1 makes the very first call of that operation fail. A nullptr must
	// not be passed on, as such a case ends early through its launch folder or message alone.
	if (c.failing != nullptr)
		be_testing::failAt(c.failing, 1);
	// An empty launch makes run() use the scratch folder itself. For "gone" the path still becomes
	// a ref inside run(), whose ASSERT demands it, so it is the entry that has to turn the missing
	// folder down.
	run({"notes"}, c.launch[0] != '\0' ? at(c.launch) : "", c.withRefs);
	EXPECT_EQ(eventNames(), (std::vector<std::string>{"window-shown", "alert", "window-closed"}));
	std::vector<json::Value> alerts = events("alert");
	ASSERT_EQ(alerts.size(), 1u);
	expectAlert(alerts[0], kErrorTitle, c.text, {"OK"}, kWidthAsUsual, kInfoAlert);
	EXPECT_TRUE(gPackCalls.empty());
}

// The noRefs case still lists "notes", but run() then adds no "refs" field. The launchedFromAFile
// case launches from the very file the test body has just written.
INSTANTIATE_TEST_SUITE_P(
    Endings, EarlyEnding,
    ::testing::Values(EndingCase{"noRefs", "", false, nullptr,
                                 "Please select a file or a directory to compress !"},
                      EndingCase{"launchedFromAFile", "notes", true, nullptr,
                                 "You must launch " PRODUCT_WORD " from folders."},
                      EndingCase{"launchedFromAMissingFolder", "gone", true, nullptr,
                                 "You must launch " PRODUCT_WORD " from folders."},
                      EndingCase{
                          "folderEntryUnavailable", "", true, "BDirectory::GetEntry",
                          "Sorry, I cannot access the folder while launching " PRODUCT_WORD}),
    cases::CaseName());

// Keeps only the bar events with a non-empty string as trailing text. The presence and kind checks
// come before str(), so a bar event without the field is passed over: no field, "" and "0 of 3"
// together give just {"0 of 3"}.
std::vector<std::string> trailingTexts(const std::vector<json::Value> &bars)
{
	std::vector<std::string> texts;
	for (const json::Value &bar : bars)
		if (bar.has("trailing") && bar["trailing"].kind == json::Value::String &&
		    !bar["trailing"].str().empty())
			texts.push_back(bar["trailing"].str());
	return texts;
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

// Only 1 takes the singular: 1 gives "1 error detected." and 3 gives "3 errors detected." A run
// without errors shows no alert, so there is no text to expect for 0.
std::string summaryOf(int errors)
{
	return PRODUCT_WORD " v." PRODUCT_VERSION " :\n" + std::to_string(errors) + " error" +
	       (errors == 1 ? "" : "s") + " detected.";
}

// An entry that cannot be had at its turn is left out, but never without a word: it counts, and
// "Last Error" names it with the reason.
TEST_F(EntryTest, WalksTheSelectionInOrderAndSortsEachEntry)
{
	scratch::makeFolder(at("pictures"));
	scratch::writeFile(at("notes"), "text");
	// The link itself exists but its target does not, so it is reported with the same reason as
	// "gone", which has no entry at all.
	scratch::makeLink("nowhere", at("dangling"));
	ASSERT_EQ(mkfifo(at("pipe").c_str(), 0644), 0);
	run({"pictures", "notes", "gone", "dangling", "pipe"});

	// Five entries go in, but only the folder and the plain file may reach the packing; the other
	// three are turned away by the walk.
	ASSERT_EQ(gPackCalls.size(), 2u);
	EXPECT_EQ(gPackCalls[0].name, "pictures");
	EXPECT_TRUE(gPackCalls[0].isDirectory);
	EXPECT_EQ(gPackCalls[1].name, "notes");
	EXPECT_FALSE(gPackCalls[1].isDirectory);

	std::vector<json::Value> bars = events("bar");
	EXPECT_EQ(trailingTexts(bars),
	          (std::vector<std::string>{"0 of 5", "1 of 5", "2 of 5", "3 of 5", "4 of 5"}));
	ASSERT_FALSE(bars.empty());
	EXPECT_EQ(bars.back()["max"].num(), 5);
	// The value runs one ahead of the text: the last turn reads "4 of 5" while the bar already
	// stands at 5 of 5. Entries left out advance it too.
	EXPECT_EQ(bars.back()["value"].num(), 5);
	EXPECT_EQ(lastErrors(events("text")),
	          (std::vector<std::string>{"gone: No such file or directory",
	                                    "dangling: No such file or directory",
	                                    "pipe: neither a file nor a folder"}));
	EXPECT_EQ(alertTexts(), std::vector<std::string>{summaryOf(3)});
}

// The walk's reasons as the system gives them, for what the user can do to an entry once it is
// selected.
TEST_F(EntryTest, AnUnreadableEntrySaysSo)
{
	scratch::writeFile(at("secret"), "text", 0);
	scratch::makeFolder(at("closed"));
	// Permission bits do not hold root back. When the tests run as root, both scratch folders
	// change owner first, so that the body below can work in them without root's rights.
	if (geteuid() == 0) {
		ASSERT_TRUE(scratch::giveToNobody(fFolder.path()));
		ASSERT_TRUE(scratch::giveToNobody(fWork.path()));
	}
	// The body hands back a single string, so all it learned is folded into one: each "Last Error"
	// text followed by "|", then the number of packing calls. The final 0 in the expected answer
	// means nothing was packed.
	const std::string answer = scratch::answerWithoutRights([this] {
		chmod(at("closed").c_str(), 0);
		run({"secret", "closed"});
		// Even its owner cannot list a folder of mode 0, so the rights come back as soon as the
		// run is over.
		chmod(at("closed").c_str(), 0755);
		std::string joined;
		for (const std::string &text : lastErrors(events("text")))
			joined += text + "|";
		return joined + std::to_string(gPackCalls.size());
	});
	EXPECT_EQ(answer, "secret: Permission denied|closed: Permission denied|0");
}

TEST_F(EntryTest, AnIndexThatCannotBeFetchedStillAdvancesTheBar)
{
	scratch::writeFile(at("a"), "1");
	scratch::writeFile(at("b"), "2");
	scratch::writeFile(at("c"), "3");
	// Makes the second fetch fail, which is the turn of "b". No ref means no name, so the error
	// can only give the 1-based position, "entry 2".
	be_testing::failAt("BMessage::FindRef", 2);
	run({"a", "b", "c"});
	ASSERT_EQ(gPackCalls.size(), 2u);
	EXPECT_EQ(gPackCalls[0].name, "a");
	EXPECT_EQ(gPackCalls[1].name, "c");
	// Three texts for two packed entries: the failed index takes its turn on the bar, so the last
	// one still reads "2 of 3".
	EXPECT_EQ(trailingTexts(events("bar")),
	          (std::vector<std::string>{"0 of 3", "1 of 3", "2 of 3"}));
	EXPECT_EQ(lastErrors(events("text")),
	          std::vector<std::string>{"entry 2: cannot be read from the selection"});
	EXPECT_EQ(alertTexts(), std::vector<std::string>{summaryOf(1)});
}

struct ThrowCase : cases::Named {
	int total;
	int throwing; // 1-based entry at which the archiving throws
};

class ExceptionInTheWalk : public EntryTest, public ::testing::WithParamInterface<ThrowCase>
{
};

TEST_P(ExceptionInTheWalk, AbandonsTheRestAndSaysSo)
{
	const ThrowCase &c = GetParam();
	std::vector<std::string> names;
	for (int i = 0; i < c.total; i++) {
		names.push_back("file" + std::to_string(i));
		scratch::writeFile(at(names.back()), "x");
	}
	// The recorder stores a call before it throws, so the throwing entry is counted. With 2 of 3,
	// file0 and file1 are recorded and file2 is never reached, which makes the expected number of
	// calls equal to this value.
	gPackThrowAt = c.throwing;
	// Taken before the run, so a window thread left behind by the exception shows up as a
	// difference at the end.
	int threadsBefore = be_testing::liveThreads();
	run(names);

	EXPECT_EQ((int)gPackCalls.size(), c.throwing) << "entries after the exception are untouched";
	std::vector<json::Value> texts = events("text");
	ASSERT_FALSE(texts.empty());
	// Looks at the very last text event: nothing written while the run winds up may replace the
	// message of the exception.
	EXPECT_EQ(texts.back()["label"].str(), "Last Error");
	EXPECT_EQ(texts.back()["text"].str(),
	          "Bad luck !\nException throw !\nProbably IO or File Exception.");
	EXPECT_EQ(alertTexts(),
	          std::vector<std::string>{PRODUCT_WORD " v." PRODUCT_VERSION " :\n1 error detected."});
	// The summary waits with the window in front, and the window closes only after it.
	std::vector<std::string> order = eventNames();
	// The iterators point into one vector, so comparing them compares places in the journal. The
	// first event of each name counts.
	auto activate = std::find(order.begin(), order.end(), "activate");
	auto alert = std::find(order.begin(), order.end(), "alert");
	auto closed = std::find(order.begin(), order.end(), "window-closed");
	EXPECT_TRUE(activate < alert && alert < closed);
	EXPECT_EQ(be_testing::liveThreads(), threadsBefore);
}

INSTANTIATE_TEST_SUITE_P(Entries, ExceptionInTheWalk,
                         ::testing::Values(ThrowCase{"first", 3, 1}, ThrowCase{"second", 3, 2},
                                           ThrowCase{"last", 3, 3}),
                         cases::CaseName());

TEST_F(EntryTest, AnExceptionOfThePlatformInTheWalkIsCaughtToo)
{
	scratch::writeFile(at("a"), "1");
	scratch::writeFile(at("b"), "2");
	// The platform throws before packFileOrDir is reached, so even "a" leaves no record. Only the
	// first SetTo throws; a walk that went on would have packed "b", and the empty record shows
	// that it stopped.
	be_testing::throwAt("BFile::SetTo", 1);
	run({"a", "b"});
	EXPECT_TRUE(gPackCalls.empty());
	EXPECT_EQ(alertTexts(),
	          std::vector<std::string>{PRODUCT_WORD " v." PRODUCT_VERSION " :\n1 error detected."});
}

// The expected count is entries times errorsEach, as each packing call adds errorsEach to the run:
// 3 entries with 1 error each give 3. An empty text stands for no alert at all.
struct SummaryCase : cases::Named {
	int entries;
	int errorsEach;
	const char *text;
};

class ErrorSummary : public EntryTest, public ::testing::WithParamInterface<SummaryCase>
{
};

TEST_P(ErrorSummary, CountsTheErrorsOfTheRun)
{
	const SummaryCase &c = GetParam();
	std::vector<std::string> names;
	for (int i = 0; i < c.entries; i++) {
		names.push_back("file" + std::to_string(i));
		scratch::writeFile(at(names.back()), "x");
	}
	gPackErrorsEach = c.errorsEach;
	run(names);
	std::vector<std::string> expected;
	if (c.text[0] != '\0')
		expected.push_back(c.text);
	EXPECT_EQ(alertTexts(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, ErrorSummary,
    ::testing::Values(SummaryCase{"noErrors", 2, 0, ""},
                      SummaryCase{"oneError", 1, 1,
                                  PRODUCT_WORD " v." PRODUCT_VERSION " :\n1 error detected."},
                      SummaryCase{"threeErrors", 3, 1,
                                  PRODUCT_WORD " v." PRODUCT_VERSION " :\n3 errors detected."}),
    cases::CaseName());

TEST_F(EntryTest, AnExceptionOutsideTheWalkNeverReachesTheCaller)
{
	scratch::writeFile(at("notes"), "text");
	int threadsBefore = be_testing::liveThreads();
	// Show throws before the walk begins, so nothing is packed. That run() returns normally is
	// itself part of the check, along with the thread count.
	be_testing::throwAt("BWindow::Show", 1);
	run({"notes"});
	EXPECT_TRUE(gPackCalls.empty());
	EXPECT_EQ(be_testing::liveThreads(), threadsBefore);
}

TEST_F(EntryTest, WithoutAWindowTheSelectionIsArchivedAllTheSame)
{
	scratch::writeFile(at("a"), "1");
	scratch::makeFolder(at("b"));
	// A window that cannot be made is no exception: the run goes on without it and packs both
	// entries, unlike the case where Show throws.
	be_testing::failCreation("BWindow", 1);
	run({"a", "b"});
	ASSERT_EQ(gPackCalls.size(), 2u);
	EXPECT_TRUE(events("window-shown").empty());
	EXPECT_TRUE(events("bar").empty());
}

TEST_F(EntryTest, NoThreadOfTheRunOutlivesTheCall)
{
	scratch::writeFile(at("a"), "1");
	int threadsBefore = be_testing::liveThreads();
	run({"a"});
	// Compared straight after run() returns, with no waiting, so the window's thread must have
	// ended by then and not merely been told to quit.
	EXPECT_EQ(be_testing::liveThreads(), threadsBefore);
	std::vector<std::string> order = eventNames();
	ASSERT_FALSE(order.empty());
	EXPECT_EQ(order.back(), "window-closed");
}

} // namespace
