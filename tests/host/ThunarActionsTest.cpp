// Thunar's actions file before and after our actions go in and come out: the user's bytes stay
// as they were, and only an action whose own <unique-id> is ours is ever taken out.
#include "ThunarActions.h"
#include "Cases.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Table-driven cases run a merge and its undo over whole files held as strings. Each row goes
// through withOurActions, then through withOurActions again, and the result goes through
// withoutOurActions, all compared byte for byte; a row with no merged text must be refused by both
// functions instead. The constants here are spliced into the rows, so changing one changes the
// input or the expected bytes of many rows at once. This block begins with its own line break and
// indent and ends without one, so it fits straight after the last action and leaves the user's
// break before the closing tag alone.
const std::string kOurs = "\n  <action><unique-id>tracker-host:packlet</unique-id></action>";
// Only an expected result: the test always hands in the block with plain line feeds, so rows using
// this one show that the merge turns its breaks into those of a CRLF file.
const std::string kOursCrlf = "\r\n  <action><unique-id>tracker-host:packlet</unique-id></action>";
// Stands for the user's own action. Its id lacks the "tracker-host:" prefix, so it must survive
// both directions.
const std::string kMine = "<action><unique-id>1-2</unique-id><name>Mine</name></action>";
// The notes that let a changed file come back as it was.
const std::string kOpenedNote =
    "<!-- tracker-host opened this empty list for its actions; it closes it when they go. -->";
// Goes after the blank bytes, not in place of them: " \n\t" becomes " \n\t", this note and the
// list, and the undo gives back exactly " \n\t".
const std::string kBlankNote =
    "<!-- tracker-host wrote its actions into a blank file; it is blank again when they go. -->";

// The initialisers are positional, the case's name first and then three strings, so two swapped
// strings would still compile.
struct MergeCase : cases::Named {
	std::string before;
	// Empty can mark a refusal because no accepted file merges to nothing: even an empty one gains
	// a note and a list.
	std::string merged;   // with ours; empty: the file is refused
	// Equal to before in the accepted rows except oursFromBeforeReplaced, where the old action of
	// ours does not come back. Not read for refused rows.
	std::string unmerged; // ours taken out of merged again: the user's bytes, whole
};

class ThunarMerge : public ::testing::TestWithParam<MergeCase>
{
};

TEST_P(ThunarMerge, KeepsTheUserBytesAndTakesOnlyOurs)
{
	const MergeCase &c = GetParam();
	if (c.merged.empty()) {
		EXPECT_THROW(host::withOurActions(c.before, kOurs), host::NotActions);
		// The undo must refuse the same input too, rather than hand back a file it could not read.
		EXPECT_THROW(host::withoutOurActions(c.before), host::NotActions);
		return;
	}
	const std::string merged = host::withOurActions(c.before, kOurs);
	EXPECT_EQ(merged, c.merged);
	// Merging again has to replace our block and keep a single note; for "<actions/>" a second
	// note or a second block would show here.
	EXPECT_EQ(host::withOurActions(merged, kOurs), merged) << "merging twice changes nothing";
	// Starts from the text really produced, not from c.merged, so this checks the round trip
	// itself.
	EXPECT_EQ(host::withoutOurActions(merged), c.unmerged);
}

// The rows probe what a plain text search would get wrong. Ours is known by the prefix of the
// action's own id, blanks before it ignored, so " tracker-host:old" is replaced, while the same id
// in a comment, in CDATA or inside a nested <x> is left alone. The "]>" within the quoted entity
// value must not end the DOCTYPE. The last rows are refused: broken markup, a wrong or second top
// element, an encoding other than UTF-8, the byte 0xFF, which UTF-8 never contains, and an action
// that exists only through an entity.
INSTANTIATE_TEST_SUITE_P(
    Files, ThunarMerge,
    ::testing::Values(
        MergeCase{"plain", "<actions>\n" + kMine + "\n</actions>\n",
                  "<actions>\n" + kMine + kOurs + "\n</actions>\n",
                  "<actions>\n" + kMine + "\n</actions>\n"},
        MergeCase{"oursFromBeforeReplaced",
                  "<actions>\n" + kMine +
                      "\n  <action><unique-id> tracker-host:old</unique-id></action>\n</actions>\n",
                  "<actions>\n" + kMine + kOurs + "\n</actions>\n",
                  "<actions>\n" + kMine + "\n</actions>\n"},
        MergeCase{"ourIdInAComment",
                  "<actions>\n<!-- <action><unique-id>tracker-host:packlet</unique-id></action> "
                  "-->\n" +
                      kMine + "\n</actions>\n",
                  "<actions>\n<!-- <action><unique-id>tracker-host:packlet</unique-id></action> "
                  "-->\n" +
                      kMine + kOurs + "\n</actions>\n",
                  "<actions>\n<!-- <action><unique-id>tracker-host:packlet</unique-id></action> "
                  "-->\n" +
                      kMine + "\n</actions>\n"},
        MergeCase{"ourIdInCdataOfTheUserAction",
                  "<actions><action><unique-id>7</unique-id><description><![CDATA[<unique-id>"
                  "tracker-host:packlet</unique-id></action>]]></description></action></actions>",
                  "<actions><action><unique-id>7</unique-id><description><![CDATA[<unique-id>"
                  "tracker-host:packlet</unique-id></action>]]></description></action>" +
                      kOurs + "</actions>",
                  "<actions><action><unique-id>7</unique-id><description><![CDATA[<unique-id>"
                  "tracker-host:packlet</unique-id></action>]]></description></action></actions>"},
        MergeCase{"ourIdInAnotherElement",
                  "<actions><action><name>tracker-host:packlet</name><x><unique-id>tracker-host:"
                  "y</unique-id></x></action>\n</actions>",
                  "<actions><action><name>tracker-host:packlet</name><x><unique-id>tracker-host:"
                  "y</unique-id></x></action>" +
                      kOurs + "\n</actions>",
                  "<actions><action><name>tracker-host:packlet</name><x><unique-id>tracker-host:"
                  "y</unique-id></x></action>\n</actions>"},
        MergeCase{"doctypeWithEntities",
                  "<?xml version=\"1.0\"?>\n<!DOCTYPE actions [\n  <!ENTITY me \"a ]> b\">\n"
                  "  <!ELEMENT actions ANY>\n]>\n<actions>\n<action><name>&me; &amp;</name>"
                  "</action>\n</actions>\n",
                  "<?xml version=\"1.0\"?>\n<!DOCTYPE actions [\n  <!ENTITY me \"a ]> b\">\n"
                  "  <!ELEMENT actions ANY>\n]>\n<actions>\n<action><name>&me; &amp;</name>"
                  "</action>" +
                      kOurs + "\n</actions>\n",
                  "<?xml version=\"1.0\"?>\n<!DOCTYPE actions [\n  <!ENTITY me \"a ]> b\">\n"
                  "  <!ELEMENT actions ANY>\n]>\n<actions>\n<action><name>&me; &amp;</name>"
                  "</action>\n</actions>\n"},
        MergeCase{"bomAndCrlf",
                  "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<actions>\r\n" +
                      kMine + "\r\n</actions>\r\n",
                  "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<actions>\r\n" +
                      kMine + kOursCrlf + "\r\n</actions>\r\n",
                  "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<actions>\r\n" +
                      kMine + "\r\n</actions>\r\n"},
        MergeCase{"endsRightAfterTheLastAction", "<actions>\n" + kMine + "</actions>",
                  "<actions>\n" + kMine + kOurs + "</actions>",
                  "<actions>\n" + kMine + "</actions>"},
        MergeCase{"crlfEndingRightAfterTheLastAction", "<actions>\r\n" + kMine + "</actions>\r\n",
                  "<actions>\r\n" + kMine + kOursCrlf + "</actions>\r\n",
                  "<actions>\r\n" + kMine + "</actions>\r\n"},
        // Blank space before the first markup is well-formed where no declaration stands.
        MergeCase{"emptyFile", "", kBlankNote + "\n<actions>" + kOurs + "\n</actions>\n", ""},
        MergeCase{"blankFile", " \n\t",
                  " \n\t" + kBlankNote + "\n<actions>" + kOurs + "\n</actions>\n", " \n\t"},
        MergeCase{"blankCrlfFile", "\r\n",
                  "\r\n" + kBlankNote + "\r\n<actions>" + kOursCrlf + "\r\n</actions>\r\n", "\r\n"},
        MergeCase{"emptyElement", "<actions/>\n",
                  "<actions>" + kOpenedNote + kOurs + "\n</actions>\n", "<actions/>\n"},
        MergeCase{"emptyElementWithAttributes", "<actions a=\"x/y\" />",
                  "<actions a=\"x/y\" >" + kOpenedNote + kOurs + "\n</actions>",
                  "<actions a=\"x/y\" />"},
        MergeCase{"emptyElementWithCrlf", "<actions/>\r\n",
                  "<actions>" + kOpenedNote + kOursCrlf + "\r\n</actions>\r\n", "<actions/>\r\n"},
        // The user's own empty list, not one opened for ours, stays open.
        MergeCase{"emptyListOfTheUser", "<actions></actions>", "<actions>" + kOurs + "</actions>",
                  "<actions></actions>"},
        MergeCase{"mismatchedClosingTag", "<actions><action><name>x</nmae></action></actions>", "",
                  ""},
        MergeCase{"cutOff", "<actions><action><name>cut off", "", ""},
        MergeCase{"anotherTopElement", "<menus><action/></menus>", "", ""},
        MergeCase{"twoTopElements", "<actions/><actions/>", "", ""},
        MergeCase{"notUtf8", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<actions/>", "", ""},
        MergeCase{"badBytes", "<actions><action><name>\xff</name></action></actions>", "", ""},
        MergeCase{"anActionFromAnEntity",
                  "<!DOCTYPE actions [<!ENTITY a \"<action><unique-id>tracker-host:packlet"
                  "</unique-id></action>\">]><actions>&a;</actions>",
                  "", ""}),
    cases::CaseName());

// The rows above call the undo only on merged text or on files to be refused, so a blank file
// without our note is tried here: it must come back unchanged, not throw for want of a top
// element.
TEST(ThunarUnmerge, ABlankFileHoldsNothingOfOurs)
{
	// The second string mixes space, tab, LF and CRLF, so trimming or converting line ends would
	// show.
	for (const std::string blank : {"", " \n\t\r\n"})
		EXPECT_EQ(host::withoutOurActions(blank), blank);
}

} // namespace
