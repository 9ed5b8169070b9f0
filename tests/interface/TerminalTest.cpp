// Drawing on the terminal: a shown window appears on a terminal as a box, and never anywhere else.
#include "InterfaceFixture.h"

#include <StatusBar.h>
#include <TextControl.h>

#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>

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

} // namespace
