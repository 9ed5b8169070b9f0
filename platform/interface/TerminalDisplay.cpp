// The backend of the terminal: each shown window a box of rows at the bottom of the terminal,
// each alert a question that a person answers by typing a button's number.
#include "NoDisplay.h"
#include "Terminal.h"
#include "Utf8.h"

#include <Decimal.h>

#include <algorithm>
#include <climits>
#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

namespace
{

// The box of a window's title and of the rows its views draw, kept until the window goes.
class TerminalPort : public be_standin::WindowPort
{
public:
	explicit TerminalPort(const be_standin::WindowLook &look) : fLook(look) {}
	~TerminalPort() override { be_standin::terminal_remove_box(this); }

	be_standin::WindowEvents takeEvents() override { return be_standin::WindowEvents(); }
	void apply(const be_standin::WindowLook &look) override { fLook = look; }
	bool paint(const std::function<void(be_standin::Surface &)> &drawing) override;
	bool gone() const override { return false; }
	int descriptor() const override { return -1; }
	bool pending() const override { return false; }

private:
	be_standin::WindowLook fLook;
};

bool TerminalPort::paint(const std::function<void(be_standin::Surface &)> &drawing)
{
	if (isatty(be_standin::box_descriptor()) != 1) {
		be_standin::terminal_remove_box(this);
		return true;
	}
	const int width = std::max(24, std::min(be_standin::terminal_columns() - 1, 78));
	const int inner = width - 4;
	be_standin::TerminalSurface surface(fLook.frame.Width() + 1, inner);
	drawing(surface);
	std::vector<std::string> lines;
	std::string top = "+- " + be_standin::printable_text(fLook.title.c_str(), inner - 2) + " ";
	top += std::string(static_cast<size_t>(width) - 1 -
	                       be_standin::utf8_characters(top.c_str(), top.size()),
	                   '-') +
	       "+";
	lines.push_back(top);
	for (const std::string &row : surface.rows())
		lines.push_back("| " + row + " |");
	lines.push_back("+" + std::string(static_cast<size_t>(width) - 2, '-') + "+");
	be_standin::terminal_show_box(this, lines);
	return true;
}

// A button's number as typed, when it names one of count buttons; Enter alone takes the last,
// as Return does on a display.
bool typed_button(const std::string &line, int32 count, int32 &index)
{
	if (line.empty()) {
		index = count > 0 ? count - 1 : 0;
		return true;
	}
	long value = 0;
	if (!be_standin::read_decimal(line.c_str(), 0, count > 0 ? count - 1 : LONG_MAX, value))
		return false;
	index = static_cast<int32>(value);
	return true;
}

// An alert asked on the terminal: its text and buttons, then a prompt until a line of standard
// input names a button.
class TerminalAlertPort : public be_standin::WindowPort
{
public:
	explicit TerminalAlertPort(const be_standin::AlertLook &alert)
	    : fCount(static_cast<int32>(alert.buttons.size()))
	{
		const std::string last = std::to_string(fCount - 1);
		fPrompt = fCount > 1 ? "Choose a button, 0 to " + last + " (Enter alone: " + last + "): "
		                     : "Press Enter: ";
		be_standin::terminal_write("\nalert\n" + be_standin::indented_lines(alert.title, "  ") +
		                           be_standin::indented_lines(alert.text, "  ") + "  " +
		                           be_standin::button_list(alert.buttons) + "\n" + fPrompt);
	}

	// Reads a byte at a time, so that what follows the answer stays for whoever reads next.
	be_standin::WindowEvents takeEvents() override
	{
		char c;
		const ssize_t got = read(STDIN_FILENO, &c, 1);
		if (got < 0 && (errno == EINTR || errno == EAGAIN))
			return be_standin::WindowEvents();
		// At the end of the input a line without its newline still counts; nothing more does.
		if (got <= 0 && fLine.empty()) {
			fEnded = true;
			return be_standin::WindowEvents();
		}
		if (got == 1 && c != '\n') {
			fLine += c;
			return be_standin::WindowEvents();
		}
		if (!typed_button(fLine, fCount, fAnswer)) {
			fAnswer = -1;
			be_standin::terminal_write(fPrompt);
		}
		fLine.clear();
		return be_standin::WindowEvents();
	}
	void apply(const be_standin::WindowLook &look) override { (void)look; }
	// Written whole when it opened.
	bool paint(const std::function<void(be_standin::Surface &)> &drawing) override
	{
		(void)drawing;
		return true;
	}
	bool gone() const override { return fEnded; }
	int descriptor() const override { return STDIN_FILENO; }
	bool pending() const override { return false; }
	bool answered(int32 &index) const override
	{
		index = fAnswer;
		return fAnswer >= 0;
	}
	std::string answerSource() const override { return "the terminal"; }
	void unanswered(be_standin::AlertAnswer &answer, bool stopped) const override
	{
		answer.source = "the terminal";
		answer.note = stopped ? "a stop was asked for; taking 0" : "the input ended; taking 0";
	}

private:
	int32 fCount;
	std::string fPrompt;
	std::string fLine;
	int32 fAnswer = -1;
	bool fEnded = false;
};

class TerminalDisplay : public be_standin::NoDisplay
{
public:
	bool showsWindows() override { return isatty(be_standin::box_descriptor()) == 1; }

	be_standin::WindowPort *openWindow(const be_standin::WindowLook &look) override
	{
		return new TerminalPort(look);
	}

	be_standin::WindowPort *openAlert(const be_standin::WindowLook &look,
	                                  const be_standin::AlertLook &alert,
	                                  const be_standin::AlertLayout &layout,
	                                  be_standin::AlertAnswer &answer) override
	{
		(void)look;
		(void)layout;
		(void)answer;
		if (!be_standin::person_at_terminal())
			return NULL;
		return new TerminalAlertPort(alert);
	}
};

} // namespace

be_standin::DisplayBackend &be_standin::terminal_display()
{
	static TerminalDisplay *instance = new TerminalDisplay;
	return *instance;
}
