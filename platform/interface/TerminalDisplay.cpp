// The backend of the terminal: each shown window a box of rows at the bottom of the terminal,
// each alert a question that a person answers by typing a button's number.
#include "NoDisplay.h"
#include "Terminal.h"
#include "Utf8.h"

#include <Decimal.h>
#include <StopRequest.h>

#include <algorithm>
#include <climits>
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

	bool takeEvents(bool &resized, float &width, float &height, bool &closeAsked) override
	{
		(void)resized;
		(void)width;
		(void)height;
		(void)closeAsked;
		return false;
	}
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
	if (isatty(STDERR_FILENO) != 1) {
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

// A button's number as typed, when it names one of count buttons.
bool typed_button(const std::string &line, int32 count, int32 &index)
{
	long value = 0;
	if (!be_standin::read_decimal(line.c_str(), 0, count > 0 ? count - 1 : LONG_MAX, value))
		return false;
	index = static_cast<int32>(value);
	return true;
}

class TerminalDisplay : public be_standin::NoDisplay
{
public:
	bool showsWindows() override { return isatty(STDERR_FILENO) == 1; }

	be_standin::WindowPort *openWindow(const be_standin::WindowLook &look) override
	{
		return new TerminalPort(look);
	}

	void ask(const be_standin::AlertLook &alert, be_standin::AlertAnswer &answer) override
	{
		if (!be_standin::person_at_terminal())
			return;
		const std::string shown = be_standin::indented_lines(alert.title, "  ") +
		                          be_standin::indented_lines(alert.text, "  ");
		const int32 count = static_cast<int32>(alert.buttons.size());
		be_standin::terminal_write("\nalert\n" + shown + "  " +
		                           be_standin::button_list(alert.buttons) + "\n");
		const std::string prompt = count > 1
		                               ? "Choose a button, 0 to " + std::to_string(count - 1) + ": "
		                               : "Press 0 and Enter: ";
		for (;;) {
			be_standin::terminal_write(prompt);
			std::string line;
			if (!be_standin::terminal_read_line(line)) {
				answer.index = 0;
				answer.source = "the terminal";
				answer.note = be_standin::stop_signal() != 0 ? "a stop was asked for; taking 0"
				                                             : "the input ended; taking 0";
				return;
			}
			if (typed_button(line, count, answer.index)) {
				answer.inPerson = true;
				return;
			}
		}
	}
};

} // namespace

be_standin::DisplayBackend &be_standin::terminal_display()
{
	static TerminalDisplay *instance = new TerminalDisplay;
	return *instance;
}
