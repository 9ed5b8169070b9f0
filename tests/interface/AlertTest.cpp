// BAlert::Go: the scripted answer comes back, the alert is gone, and the journal and stderr say so.
#include "InterfaceFixture.h"

#include <Alert.h>
#include <StopRequest.h>

#include <signal.h>

namespace
{

class RecordingAlert : public BAlert
{
public:
	RecordingAlert(Destructions &record, const char *b0, const char *b1, const char *b2)
	    : BAlert("Packlet Error :\n", "Something \"went\" wrong.", b0, b1, b2, B_WIDTH_FIXED,
	             B_STOP_ALERT),
	      fRecord(record)
	{
	}
	~RecordingAlert() override
	{
		fRecord.thread = find_thread(nullptr);
		fRecord.count++;
	}

private:
	Destructions &fRecord;
};

const int kNoAnswer = -1000;

struct GoCase {
	const char *name;
	int buttons;
	int scripted; // kNoAnswer: none scripted, and nobody at a terminal
	int32 expected;
	bool noted; // the answer is no button, so standard error says so
};

class Go : public InterfaceTest, public ::testing::WithParamInterface<GoCase>
{
};

TEST_P(Go, ReturnsTheAnswerDeletesTheAlertAndKeepsARecord)
{
	const GoCase &c = GetParam();
	startJournal();
	const char *labels[3] = {"OK", "Cancel", "Retry"};
	Destructions record;
	RecordingAlert *alert =
	    new RecordingAlert(record, labels[0], c.buttons > 1 ? labels[1] : nullptr,
	                       c.buttons > 2 ? labels[2] : nullptr);
	if (c.scripted != kNoAnswer)
		be_testing::pushAnswer(c.scripted);

	const std::string errors = fFolder / "stderr";
	int32 answer = -1;
	{
		Redirect quiet(STDIN_FILENO, "/dev/null", O_RDONLY);
		Redirect captured(STDERR_FILENO, errors, O_WRONLY | O_CREAT | O_TRUNC);
		answer = alert->Go();
	}

	EXPECT_EQ(answer, c.expected);
	EXPECT_EQ(record.count, 1);
	EXPECT_NE(record.thread, find_thread(nullptr)); // the alert's own thread ended it
	EXPECT_EQ(be_testing::liveThreads(), fThreadsBefore);

	std::vector<json::Value> alerts = events("alert");
	ASSERT_EQ(alerts.size(), 1u);
	EXPECT_EQ(alerts[0]["title"].str(), "Packlet Error :\n");
	EXPECT_EQ(alerts[0]["text"].str(), "Something \"went\" wrong.");
	ASSERT_EQ(alerts[0]["buttons"].array.size(), static_cast<size_t>(c.buttons));
	for (int i = 0; i < c.buttons; i++)
		EXPECT_EQ(alerts[0]["buttons"][i].str(), labels[i]);
	EXPECT_EQ(alerts[0]["width"].num(), B_WIDTH_FIXED);
	EXPECT_EQ(alerts[0]["type"].num(), B_STOP_ALERT);
	EXPECT_EQ(alerts[0]["answer"].num(), c.expected);

	// Nobody answered in person, so the alert is on standard error with its answer.
	const std::string said = scratch::readFile(errors);
	EXPECT_NE(said.find("Packlet Error :"), std::string::npos) << said;
	EXPECT_NE(said.find("Something \"went\" wrong."), std::string::npos) << said;
	for (int i = 0; i < c.buttons; i++)
		EXPECT_NE(said.find(labels[i]), std::string::npos) << said;
	EXPECT_NE(said.find("answer: " + std::to_string(c.expected)), std::string::npos) << said;
	EXPECT_EQ(said.find("no button") != std::string::npos, c.noted) << said;
}

const GoCase kGoCases[] = {
    {"OneButton", 1, 0, 0, false},    {"SecondOfTwo", 2, 1, 1, false},
    {"ThirdOfThree", 3, 2, 2, false}, {"BeyondTheButtons", 2, 5, 0, true},
    {"Negative", 3, -1, 0, true},     {"NobodyToAsk", 2, kNoAnswer, 0, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, Go, ::testing::ValuesIn(kGoCases),
                         [](const ::testing::TestParamInfo<GoCase> &info) {
	                         return std::string(info.param.name);
                         });

class Answers : public InterfaceTest
{
};

TEST_F(Answers, ScriptedAnswersAreUsedInOrderThenTheFirstButton)
{
	startJournal();
	for (int32 answer : {2, 1})
		be_testing::pushAnswer(answer);
	std::vector<int32> got;
	{
		Redirect quiet(STDIN_FILENO, "/dev/null", O_RDONLY);
		Redirect captured(STDERR_FILENO, fFolder / "stderr", O_WRONLY | O_CREAT | O_TRUNC);
		for (int i = 0; i < 3; i++)
			got.push_back((new BAlert("Order", "Which?", "A", "B", "C"))->Go());
	}
	EXPECT_EQ(got, (std::vector<int32>{2, 1, 0}));
	EXPECT_EQ(events("alert").size(), 3u);
}

TEST_F(Answers, ResetForgetsAnswersNotYetUsed)
{
	be_testing::pushAnswer(1);
	be_testing::reset();
	int32 answer = -1;
	{
		Redirect quiet(STDIN_FILENO, "/dev/null", O_RDONLY);
		Redirect captured(STDERR_FILENO, fFolder / "stderr", O_WRONLY | O_CREAT | O_TRUNC);
		answer = (new BAlert("Reset", "Which?", "A", "B"))->Go();
	}
	EXPECT_EQ(answer, 0);
}

// A run asked to stop waits for nobody, not even a script: the first button, at once, on no
// thread of its own, and told on standard error and in the journal.
TEST_F(Answers, WithAStopAskedTheFirstButtonComesAtOnce)
{
	startJournal();
	be_testing::pushAnswer(1);
	be_standin::request_stop(SIGTERM);
	const std::string errors = fFolder / "stderr";
	Destructions record;
	int32 answer = -1;
	{
		Redirect captured(STDERR_FILENO, errors, O_WRONLY | O_CREAT | O_TRUNC);
		answer = (new RecordingAlert(record, "Stop", "Go on", nullptr))->Go();
	}
	EXPECT_EQ(answer, 0);
	EXPECT_EQ(record.count, 1);
	EXPECT_EQ(record.thread, find_thread(nullptr));
	std::vector<json::Value> alerts = events("alert");
	ASSERT_EQ(alerts.size(), 1u);
	EXPECT_EQ(alerts[0]["answer"].num(), 0);
	const std::string said = scratch::readFile(errors);
	EXPECT_NE(said.find("Something \"went\" wrong."), std::string::npos) << said;
	EXPECT_NE(said.find("answer: 0 (Stop), from the stop request"), std::string::npos) << said;
}

// An alert over a shown window: the window's thread goes on, and the run's thread gets its
// answer back while it holds no lock.
TEST_F(Answers, AnAlertOverAShownWindowLeavesTheWindowRunning)
{
	BWindow *window = new BWindow(BRect(0, 0, 100, 100), "beneath", B_TITLED_WINDOW, 0);
	window->Show();
	be_testing::pushAnswer(1);
	int32 answer = -1;
	{
		Redirect captured(STDERR_FILENO, fFolder / "stderr", O_WRONLY | O_CREAT | O_TRUNC);
		answer = (new BAlert("Over", "Which?", "A", "B"))->Go();
	}
	EXPECT_EQ(answer, 1);
	EXPECT_EQ(be_testing::liveThreads(), fThreadsBefore + 1);
	EXPECT_EQ(quitAndWait(window), B_OK);
	EXPECT_EQ(be_testing::liveThreads(), fThreadsBefore);
}

} // namespace
