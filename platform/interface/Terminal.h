// The terminal on standard error: boxes of shown windows kept in rows of their own, and alert text.
#ifndef _TERMINAL_H
#define _TERMINAL_H

#include "Surface.h"

#include <string>
#include <vector>

namespace be_standin
{

// Takes descriptor 2 as it is now for the terminal of the boxes, which are then drawn there
// whatever the program does with descriptor 2 until the next call (a command's time).
void keep_box_descriptor();
// That standard error: descriptor 2 itself until it is kept.
int box_descriptor();
// Standard input and standard error are both terminals: a person can answer an alert.
bool person_at_terminal();
// The terminal's width in columns, 80 when it cannot be had.
int terminal_columns();

// Shows owner's box (or replaces it) in the rows kept at the bottom of the terminal; other
// output scrolls above them, so it never runs through a box.
void terminal_show_box(const void *owner, const std::vector<std::string> &lines);
// Clears owner's box; the last box gone gives the rows back.
void terminal_remove_box(const void *owner);

// Writes text to standard error without splitting a box's drawing.
void terminal_write(const std::string &text);
// text as lines, each after indent, with no blank line at the end.
std::string indented_lines(const std::string &text, const char *indent);
// "[0] OK  [1] Cancel"
std::string button_list(const std::vector<std::string> &buttons);

// Writes a line of the stand-in's own to standard error, after the program's name.
void tell(const std::string &text);

// Lays out what the views of a window width units wide draw as rows of columns characters:
// what lies at about one height goes into one row, each piece at the column that its x takes
// in the row, and a bar becomes [###...].
class TerminalSurface : public Surface
{
public:
	TerminalSurface(float width, int columns);

	void fillRect(BRect rect, rgb_color color) override;
	void drawText(BRect line, const char *text, rgb_color color, bool alignRight) override;
	void drawSunkenBox(BRect box, rgb_color fill) override;
	void drawBar(BRect bar, float fraction, rgb_color fill) override;
	void fillEllipse(BRect oval, rgb_color color) override;
	void fillPolygon(const BPoint *corners, int32 count, rgb_color color) override;
	float textWidth(const char *text, int32 length) override;
	float lineHeight() override;
	float ascent() override;

	// Each row exactly columns characters wide.
	std::vector<std::string> rows() const;

private:
	struct Piece {
		float top;
		int column;
		int end;
		std::string text;
		bool alignRight;
	};
	int column(float x) const;

	float fWidth;
	int fColumns;
	std::vector<Piece> fPieces;
};

} // namespace be_standin

#endif
