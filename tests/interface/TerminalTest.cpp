// Drawing on the terminal: a shown window appears on a terminal as a box, and never anywhere else.
#include "InterfaceFixture.h"

#include <Cases.h>

#include <Alert.h>
#include <StatusBar.h>
#include <StopRequest.h>
#include <TextControl.h>

#include <future>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>

extern char **environ;

namespace
{

// A pseudo-terminal whose far end stands in for standard error.
class Pty
{
public:
	Pty()
	{
		fMaster = posix_openpt(O_RDWR | O_NOCTTY);
		if (fMaster < 0 || grantpt(fMaster) != 0 || unlockpt(fMaster) != 0)
			return;
		fSlave = open(ptsname(fMaster), O_RDWR | O_NOCTTY);
		struct winsize size = {};
		size.ws_row = 24;
		size.ws_col = 80;
		ioctl(fSlave, TIOCSWINSZ, &size);
	}
	~Pty()
	{
		if (fSlave >= 0)
			close(fSlave);
		if (fMaster >= 0)
			close(fMaster);
	}
	bool ok() const { return fMaster >= 0 && fSlave >= 0; }
	int slave() const { return fSlave; }

	// Everything written so far, waiting up to timeoutMs for more to come.
	void drain(int timeoutMs)
	{
		char buffer[4096];
		struct pollfd poller = {fMaster, POLLIN, 0};
		while (poll(&poller, 1, timeoutMs) > 0) {
			const ssize_t got = read(fMaster, buffer, sizeof buffer);
			if (got <= 0)
				return;
			fSeen.append(buffer, static_cast<size_t>(got));
			timeoutMs = 0;
		}
	}
	// Reads until text has been drawn; the deadline only keeps a broken drawing from hanging.
	bool waitFor(const std::string &text)
	{
		for (int turn = 0; turn < 200 && fSeen.find(text) == std::string::npos; turn++)
			drain(50);
		return fSeen.find(text) != std::string::npos;
	}
	const std::string &seen() const { return fSeen; }
	size_t count(const std::string &text) const
	{
		size_t found = 0;
		for (size_t at = fSeen.find(text); at != std::string::npos; at = fSeen.find(text, at + 1))
			found++;
		return found;
	}
	// Reads until text has been drawn times times in all.
	bool waitForCount(const std::string &text, size_t times)
	{
		for (int turn = 0; turn < 200 && count(text) < times; turn++)
			drain(50);
		return count(text) >= times;
	}
	void type(const std::string &text)
	{
		ssize_t written = write(fMaster, text.data(), text.size());
		(void)written;
	}

private:
	int fMaster = -1;
	int fSlave = -1;
	std::string fSeen;
};

struct Shown {
	BWindow *window;
	BTextControl *field;
	BStatusBar *bar;
};

Shown showWindow()
{
	Shown s;
	s.window = new BWindow(BRect(100, 100, 380, 180), "Terminal Window", B_TITLED_WINDOW, 0);
	BView *background = new BView(s.window->Bounds(), "", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	s.window->AddChild(background);
	s.field = new BTextControl(BRect(10, 10, 270, 25), "", "File name", "", nullptr);
	background->AddChild(s.field);
	s.bar = new BStatusBar(BRect(10, 40, 270, 55), "", "File count");
	background->AddChild(s.bar);
	s.window->Show();
	return s;
}

class Terminal : public InterfaceTest
{
};

TEST_F(Terminal, AShownWindowIsDrawnAsABoxAndClearedWhenItCloses)
{
	Pty pty;
	ASSERT_TRUE(pty.ok());
	{
		Redirect onTerminal(STDERR_FILENO, pty.slave());
		Shown s = showWindow();
		ASSERT_TRUE(pty.waitFor("Terminal Window"));
		s.window->Lock();
		s.field->SetText("notes-on-the-terminal");
		s.bar->SetMaxValue(2);
		s.bar->Update(1, nullptr, "0 of 2");
		s.window->Unlock();
		EXPECT_TRUE(pty.waitFor("notes-on-the-terminal")) << pty.seen();
		EXPECT_TRUE(pty.waitFor("0 of 2")) << pty.seen();
		ASSERT_EQ(quitAndWait(s.window), B_OK);
	}
	pty.drain(0);
	const std::string &drawn = pty.seen();
	EXPECT_NE(drawn.find("File name"), std::string::npos) << drawn;
	EXPECT_NE(drawn.find("File count"), std::string::npos) << drawn;
	// The rows kept for the box are given back to scrolling once it is gone.
	const size_t kept = drawn.find("\033[1;");
	const size_t givenBack = drawn.rfind("\033[r");
	ASSERT_NE(kept, std::string::npos) << drawn;
	ASSERT_NE(givenBack, std::string::npos) << drawn;
	EXPECT_LT(kept, givenBack);
	EXPECT_EQ(drawn.find("notes-on-the-terminal", givenBack), std::string::npos);
}

// A text that ends inside a UTF-8 sequence is drawn up to its end, each stray byte as '?', and
// nothing past its end is read (AddressSanitizer watches the exact copies the views keep).
TEST_F(Terminal, ATextCutInsideACharacterIsDrawnUpToItsEnd)
{
	be_testing::setDisplay("terminal");
	struct Cut {
		const char *text;
		const char *drawn;
	};
	const Cut cuts[] = {
	    {"four-abc\xf0", "four-abc? "},
	    {"three-abc\xe2\x82", "three-abc?? "},
	    {"two-abc\xc3", "two-abc? "},
	    {"long-abc\xf0\x9f\x98", "long-abc??? "},
	};
	Pty pty;
	ASSERT_TRUE(pty.ok());
	{
		Redirect onTerminal(STDERR_FILENO, pty.slave());
		Shown s = showWindow();
		for (const Cut &cut : cuts) {
			SCOPED_TRACE(cut.drawn);
			s.window->Lock();
			s.field->SetText(cut.text);
			s.window->Unlock();
			EXPECT_TRUE(pty.waitFor(cut.drawn)) << pty.seen();
		}
		ASSERT_EQ(quitAndWait(s.window), B_OK);
	}
}

TEST_F(Terminal, OffATerminalNothingIsDrawn)
{
	const std::string errors = fFolder / "stderr";
	{
		Redirect toFile(STDERR_FILENO, errors, O_WRONLY | O_CREAT | O_TRUNC);
		Shown s = showWindow();
		s.window->Lock();
		s.field->SetText("not drawn");
		s.bar->Update(1, nullptr, "0 of 1");
		s.window->Unlock();
		ASSERT_EQ(quitAndWait(s.window), B_OK);
	}
	EXPECT_EQ(scratch::readFile(errors), "");
}

// With nobody scripting the answer and a person at the terminal, the alert asks there and waits
// for a button that exists.
TEST_F(Terminal, APersonAtTheTerminalChoosesTheButton)
{
	Pty pty;
	ASSERT_TRUE(pty.ok());
	int output[2];
	ASSERT_EQ(pipe(output), 0);
	std::vector<std::string> settings;
	for (char **e = environ; *e != nullptr; e++)
		if (std::string(*e).compare(0, 17, "BE_ALERT_ANSWERS=") != 0)
			settings.push_back(*e);
	settings.push_back("BE_JOURNAL=" + journalPath());
	std::vector<char *> envp;
	for (std::string &setting : settings)
		envp.push_back(&setting[0]);
	envp.push_back(nullptr);
	std::string program = INTERFACE_PROBE;
	std::string command = "alerts";
	std::string count = "1";
	char *argv[] = {&program[0], &command[0], &count[0], nullptr};
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, pty.slave(), STDIN_FILENO);
	posix_spawn_file_actions_adddup2(&actions, pty.slave(), STDERR_FILENO);
	posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
	posix_spawn_file_actions_addclose(&actions, output[0]);
	pid_t child = -1;
	const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv, envp.data());
	posix_spawn_file_actions_destroy(&actions);
	close(output[1]);
	ASSERT_EQ(spawned, 0);

	EXPECT_TRUE(pty.waitForCount("Choose a button", 1)) << pty.seen();
	pty.type("7\n"); // no such button: asked again
	EXPECT_TRUE(pty.waitForCount("Choose a button", 2)) << pty.seen();
	pty.type("2\n");
	std::string answers;
	char buffer[256];
	for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;)
		answers.append(buffer, static_cast<size_t>(got));
	close(output[0]);
	int status = -1;
	waitpid(child, &status, 0);
	pty.drain(0);

	EXPECT_EQ(answers, "answer 2\n");
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	const std::string &asked = pty.seen();
	for (const char *shown : {"Probe", "Which one?", "[0] A", "[1] B", "[2] C"})
		EXPECT_NE(asked.find(shown), std::string::npos) << shown << " in " << asked;
	// Answered in person, so there is no report of it besides the journal.
	EXPECT_EQ(asked.find("answer:"), std::string::npos) << asked;
	std::vector<json::Value> alerts = events("alert");
	ASSERT_EQ(alerts.size(), 1u);
	EXPECT_EQ(alerts[0]["answer"].num(), 2);
}

// A stop asked for while a person is asked at the terminal ends the question at once: the first
// button, told on the terminal as an answer nobody gave.
TEST_F(Terminal, AStopEndsTheQuestionWithTheFirstButton)
{
	Pty pty;
	ASSERT_TRUE(pty.ok());
	int32 answer = -1;
	{
		Redirect input(STDIN_FILENO, pty.slave());
		Redirect onTerminal(STDERR_FILENO, pty.slave());
		std::future<int32> asked = std::async(std::launch::async, [] {
			return (new BAlert("Stopped", "Which one?", "A", "B"))->Go();
		});
		EXPECT_TRUE(pty.waitFor("Choose a button")) << pty.seen();
		be_standin::request_stop(SIGTERM);
		const bool ended = asked.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
		be_standin::clear_stop();
		ASSERT_TRUE(ended) << pty.seen();
		answer = asked.get();
	}
	EXPECT_EQ(answer, 0);
	pty.drain(0);
	EXPECT_NE(pty.seen().find("note: a stop was asked for; taking 0"), std::string::npos)
	    << pty.seen();
}

// What a person types at the terminal, and the button it takes: a number names its button, Enter
// alone takes the last (as Return does on a display), and anything else asks again. The prompt
// says what Enter alone does.
struct Typed : cases::Named {
	std::vector<const char *> buttons;
	const char *typed;
	int32 answer;
	const char *prompt;
	size_t asked; // how often the prompt shows
};

class TerminalAnswer : public InterfaceTest, public ::testing::WithParamInterface<Typed>
{
};

TEST_P(TerminalAnswer, TakesTheButtonTyped)
{
	const Typed &c = GetParam();
	Pty pty;
	ASSERT_TRUE(pty.ok());
	int32 answer = -1;
	{
		Redirect input(STDIN_FILENO, pty.slave());
		Redirect onTerminal(STDERR_FILENO, pty.slave());
		std::vector<const char *> labels = c.buttons;
		labels.resize(3, nullptr);
		std::future<int32> asked = std::async(std::launch::async, [&labels] {
			return (new BAlert("Typed", "Which one?", labels[0], labels[1], labels[2]))->Go();
		});
		const bool prompted = pty.waitFor(c.prompt);
		if (prompted)
			pty.type(c.typed);
		const bool ended = asked.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
		// A question that never ends would hold the test: a stop ends it.
		if (!ended)
			be_standin::request_stop(SIGTERM);
		answer = asked.get();
		be_standin::clear_stop();
		ASSERT_TRUE(prompted && ended) << pty.seen();
	}
	pty.drain(0);
	EXPECT_EQ(answer, c.answer) << pty.seen();
	EXPECT_EQ(pty.count(c.prompt), c.asked) << pty.seen();
	// Answered in person: no report of it.
	EXPECT_EQ(pty.seen().find("answer:"), std::string::npos) << pty.seen();
}

const char kOfThree[] = "Choose a button, 0 to 2 (Enter alone: 2): ";
const char kOfTwo[] = "Choose a button, 0 to 1 (Enter alone: 1): ";
const char kOfOne[] = "Press Enter: ";

// clang-format off
const Typed kTyped[] = {
    {{"EnterAloneTakesTheLast"},    {"A", "B", "C"}, "\n",         2, kOfThree, 1},
    {{"ANumberTakesItsButton"},     {"A", "B", "C"}, "1\n",        1, kOfThree, 1},
    {{"TheFirstButtonByItsNumber"}, {"A", "B", "C"}, "0\n",        0, kOfThree, 1},
    {{"NoSuchButtonAsksAgain"},     {"A", "B", "C"}, "3\nB\n\n", 2, kOfThree, 3},
    {{"TwoButtonsTakeTheSecond"},   {"A", "B"},      "\n",         1, kOfTwo,   1},
    {{"OneButtonTakesEnter"},       {"OK"},          "\n",         0, kOfOne,   1},
    {{"OneButtonTakesItsNumber"},   {"OK"},          "0\n",        0, kOfOne,   1},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, TerminalAnswer, ::testing::ValuesIn(kTyped), cases::CaseName());

} // namespace
