// Thunar's actions file before and after our actions go in and come out: the user's bytes stay
// as they were, and only an action whose own <unique-id> is ours is ever taken out.
#include "ThunarActions.h"
#include "Cases.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

const std::string kOurs = "\n  <action><unique-id>tracker-host:packlet</unique-id></action>";
const std::string kOursCrlf = "\r\n  <action><unique-id>tracker-host:packlet</unique-id></action>";
const std::string kMine = "<action><unique-id>1-2</unique-id><name>Mine</name></action>";

struct MergeCase : cases::Named {
	std::string before;
	std::string merged;   // with ours; empty: the file is refused
	std::string unmerged; // ours taken out of merged again
};

class ThunarMerge : public ::testing::TestWithParam<MergeCase>
{
};

TEST_P(ThunarMerge, KeepsTheUserBytesAndTakesOnlyOurs)
{
	const MergeCase &c = GetParam();
	if (c.merged.empty()) {
		EXPECT_THROW(host::withOurActions(c.before, kOurs), host::NotActions);
		EXPECT_THROW(host::withoutOurActions(c.before), host::NotActions);
		return;
	}
	const std::string merged = host::withOurActions(c.before, kOurs);
	EXPECT_EQ(merged, c.merged);
	EXPECT_EQ(host::withOurActions(merged, kOurs), merged) << "merging twice changes nothing";
	EXPECT_EQ(host::withoutOurActions(merged), c.unmerged);
}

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
                      kOurs + "\n</actions>",
                  "<actions><action><unique-id>7</unique-id><description><![CDATA[<unique-id>"
                  "tracker-host:packlet</unique-id></action>]]></description></action>\n"
                  "</actions>"},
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
        MergeCase{"emptyFile", "",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>" + kOurs +
                      "\n</actions>\n",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n"},
        MergeCase{"emptyElement", "<actions/>\n", "<actions>" + kOurs + "\n</actions>\n",
                  "<actions>\n</actions>\n"},
        MergeCase{"emptyElementWithAttributes", "<actions a=\"x/y\" />",
                  "<actions a=\"x/y\" >" + kOurs + "\n</actions>",
                  "<actions a=\"x/y\" >\n</actions>"},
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

TEST(ThunarUnmerge, ABlankFileHoldsNothingOfOurs)
{
	for (const std::string blank : {"", " \n\t\r\n"})
		EXPECT_EQ(host::withoutOurActions(blank), blank);
}

} // namespace
