// A program started by itself takes its screen, its answers and its journal from the environment.
#include "InterfaceFixture.h"

namespace
{

// The lines of output that begin with prefix, in order.
std::vector<std::string> linesWith(const std::string &output, const std::string &prefix)
{
	std::vector<std::string> found;
	size_t start = 0;
	while (start < output.size()) {
		size_t end = output.find('\n', start);
		// A last line without a newline runs to the end of the output; start then becomes size +
		// 1, which ends the loop.
		if (end == std::string::npos)
			end = output.size();
		const std::string line = output.substr(start, end - start);
		// A line shorter than prefix is compared whole and doesn't match, so short and empty lines
		// need no check of their own.
		if (line.compare(0, prefix.size(), prefix) == 0)
			found.push_back(line);
		start = end + 1;
	}
	return found;
}

struct ScreenCase {
	const char *name;
	const char *setting; // nullptr: BE_SCREEN not set
	const char *expected;
};

class EnvironmentScreen : public InterfaceTest, public ::testing::WithParamInterface<ScreenCase>
{
};

TEST_P(EnvironmentScreen, SizesTheMainScreen)
{
	const ScreenCase &c = GetParam();
	std::vector<std::string> environment;
	// A null setting becomes an empty value here, because a null pointer must not be appended to a
	// std::string.
	environment.push_back(c.setting != nullptr ? std::string("BE_SCREEN=") + c.setting
	                                           : std::string("BE_SCREEN="));
	std::string output;
	ASSERT_EQ(scratch::runProgram({INTERFACE_PROBE, "screen"}, environment, &output), 0) << output;
	// Comparing whole vectors also fails if the probe prints a second screen line or none.
	EXPECT_EQ(linesWith(output, "screen"), (std::vector<std::string>{c.expected})) << output;
}

// The last two numbers are the far edges, one less than the size: 800x600 gives 799 599. Malformed
// settings expect the full 1024 by 768 default, even when they start with a valid size, as
// 800x600x2 does.
const ScreenCase kScreenCases[] = {
    {"Unset", nullptr, "screen 0 0 1023 767"},
    {"Given", "800x600", "screen 0 0 799 599"},
    {"NotASize", "large", "screen 0 0 1023 767"},
    {"Negative", "-800x600", "screen 0 0 1023 767"},
    {"TrailingWords", "800x600x2", "screen 0 0 1023 767"},
};

INSTANTIATE_TEST_SUITE_P(Cases, EnvironmentScreen, ::testing::ValuesIn(kScreenCases),
                         [](const ::testing::TestParamInfo<ScreenCase> &info) {
	                         // GoogleTest builds test names from this, so each name must be unique
	                         // within its table and free of spaces and punctuation.
	                         return std::string(info.param.name);
                         });

struct AnswersCase {
	const char *name;
	const char *setting;
	// Needs three entries, since the test indexes 0 to 2.
	std::vector<std::string> expected; // one per alert of three
	// Whether the output must contain "no button".
	bool noted;
};

class EnvironmentAnswers : public InterfaceTest, public ::testing::WithParamInterface<AnswersCase>
{
};

TEST_P(EnvironmentAnswers, AnswerTheAlertsInOrder)
{
	const AnswersCase &c = GetParam();
	const std::string journal = journalPath();
	std::string output;
	ASSERT_EQ(scratch::runProgram(
	              {INTERFACE_PROBE, "alerts", "3"},
	              {std::string("BE_ALERT_ANSWERS=") + c.setting, "BE_JOURNAL=" + journal}, &output),
	          0)
	    << output;
	EXPECT_EQ(linesWith(output, "answer "), c.expected) << output;
	EXPECT_EQ(output.find("no button") != std::string::npos, c.noted) << output;
	std::vector<json::Value> alerts = events("alert");
	// Stops the test here on a wrong count, before the loop indexes alerts.
	ASSERT_EQ(alerts.size(), 3u);
	// The journal must agree with the printed answers, so each number is turned back into the same
	// text, such as "answer 2".
	for (size_t i = 0; i < 3; i++)
		EXPECT_EQ("answer " + std::to_string(static_cast<int>(alerts[i]["answer"].num())),
		          c.expected[i]);
}

// An unusable entry gives 0 but still uses up its turn: with "7,1" the first alert gets 0, the
// second 1, and the third 0 because the list has run out. Only unusable entries are noted; running
// out is not.
const AnswersCase kAnswersCases[] = {
    {"InOrderThenTheFirstButton", "2,1", {"answer 2", "answer 1", "answer 0"}, false},
    {"Blanks", " 1 , 2 ,0", {"answer 1", "answer 2", "answer 0"}, false},
    {"BeyondTheButtons", "7,1", {"answer 0", "answer 1", "answer 0"}, true},
    {"NotANumber", "two,2", {"answer 0", "answer 2", "answer 0"}, true},
    {"Empty", "", {"answer 0", "answer 0", "answer 0"}, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, EnvironmentAnswers, ::testing::ValuesIn(kAnswersCases),
                         [](const ::testing::TestParamInfo<AnswersCase> &info) {
	                         return std::string(info.param.name);
                         });

} // namespace
