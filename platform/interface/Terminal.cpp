// Drawing boxes on the terminal: a scrolling region above rows kept for the boxes, redrawn whole.
#include "Terminal.h"

#include "PlainFont.h"
#include "Utf8.h"

#include <algorithm>
#include <atomic>
#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <mutex>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

namespace
{

// Keeps boxes of text in rows at the terminal's bottom while other output scrolls above them.
// Callers show or remove a box by its owner; either way redraw lays out all boxes again and
// adjusts the scrolling region when their total height or the terminal's has changed. Panel holds
// the boxes and the rows now kept, and its lock also covers terminal_write, so that messages do
// not land inside a redraw. TerminalSurface is the other half: views draw on it in window units,
// and rows() turns the pieces into lines of text.
struct Panel {
	std::mutex lock;
	// Top to bottom in the order the owners first appeared; the owner pointer is only compared,
	// never followed.
	std::vector<std::pair<const void *, std::vector<std::string>>> boxes;
	int keptRows = 0;   // rows kept at the bottom, 0 while nothing is drawn
	int screenRows = 0; // the terminal's height when they were kept
	bool exitHook = false;
};

Panel &panel()
{
	// Never freed, since at_exit still needs it while the program ends.
	static Panel *instance = new Panel;
	return *instance;
}

// Continues after short or interrupted writes and gives up silently on any other error.
void write_all(int fd, const std::string &text)
{
	size_t done = 0;
	while (done < text.size()) {
		const ssize_t written = write(fd, text.data() + done, text.size() - done);
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0)
			return;
		done += static_cast<size_t>(written);
	}
}

bool screen_size(int &rows, int &columns)
{
	struct winsize size;
	// A terminal that reports zero rows or columns counts as having no known size.
	if (ioctl(be_standin::box_descriptor(), TIOCGWINSZ, &size) != 0 || size.ws_row == 0 ||
	    size.ws_col == 0)
		return false;
	rows = size.ws_row;
	columns = size.ws_col;
	return true;
}

// Clears the kept rows and gives them back to scrolling; the caller holds the lock.
void give_rows_back(Panel &p)
{
	if (p.keptRows == 0)
		return;
	// ESC 7 and ESC 8 save and restore the cursor around the work, because resetting the scrolling
	// region moves it to the top. On 24 rows with 3 kept, rows 22 to 24 are cleared.
	std::string out = "\0337";
	char move[32];
	for (int row = p.screenRows - p.keptRows + 1; row <= p.screenRows; row++) {
		snprintf(move, sizeof move, "\033[%d;1H\033[2K", row);
		out += move;
	}
	out += "\033[r\0338";
	write_all(be_standin::box_descriptor(), out);
	p.keptRows = 0;
}

// A signal that ends the program must not leave the terminal with rows that never scroll.
void on_signal(int signal)
{
	// A signal handler may interrupt a thread that holds the panel's lock, so this takes no lock
	// and builds no string: one write of a fixed text restores scrolling, without clearing the
	// rows.
	static const char kGiveBack[] = "\0337\033[r\0338\n";
	ssize_t written = write(be_standin::box_descriptor(), kGiveBack, sizeof kGiveBack - 1);
	(void)written;
	::signal(signal, SIG_DFL);
	// The signal is blocked while its handler runs, so the raised one takes effect on return; with
	// the default action back in place, the program ends by that same signal.
	raise(signal);
}

void hook_signals()
{
	for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
		struct sigaction old;
		// An ignored signal is left alone too, so a program started with SIGHUP ignored keeps
		// ignoring it.
		if (sigaction(signal, NULL, &old) != 0 || old.sa_handler != SIG_DFL)
			continue; // the program handles it itself
		struct sigaction ours = {};
		ours.sa_handler = on_signal;
		sigemptyset(&ours.sa_mask);
		sigaction(signal, &ours, NULL);
	}
}

void at_exit()
{
	Panel &p = panel();
	std::lock_guard<std::mutex> guard(p.lock);
	give_rows_back(p);
}

// The caller holds the lock.
void redraw(Panel &p)
{
	size_t total = 0;
	for (const auto &box : p.boxes)
		total += box.second.size();
	int rows = 0;
	int columns = 0;
	const bool sized = screen_size(rows, columns);
	// At least two rows must remain for scrolling: on 24 rows, boxes of up to 22 rows are drawn,
	// and with more the kept rows are given back and nothing is shown.
	if (total == 0 || !sized || static_cast<int>(total) + 2 > rows) {
		give_rows_back(p);
		return;
	}
	char move[48];
	std::string out;
	if (p.keptRows != static_cast<int>(total) || p.screenRows != rows) {
		if (p.screenRows != rows)
			p.keptRows = 0; // the old rows moved with the resize; just start over
		// This writes at once, while out is still being collected, so the old rows are released
		// before the new ones are set up.
		give_rows_back(p);
		// Make room by scrolling what is there up, then keep the bottom rows out of scrolling.
		out.append(total, '\n');
		// The cursor goes back up by as many rows as the newlines took, and is saved there because
		// setting the region moves it. With 24 rows and 3 for the boxes, rows 1 to 21 scroll.
		snprintf(move, sizeof move, "\033[%zuA\0337\033[1;%dr\0338", total,
		         rows - static_cast<int>(total));
		out += move;
		p.keptRows = static_cast<int>(total);
		p.screenRows = rows;
		// Installed with the first rows kept, and only once, so a program that never shows a box
		// keeps its signal handling untouched.
		if (!p.exitHook) {
			p.exitHook = true;
			atexit(at_exit);
			hook_signals();
		}
	}
	out += "\0337";
	int row = rows - static_cast<int>(total) + 1;
	for (const auto &box : p.boxes) {
		for (const std::string &line : box.second) {
			// Each row is addressed by number and cleared first, so a shorter line leaves nothing
			// of a longer one behind.
			snprintf(move, sizeof move, "\033[%d;1H\033[2K", row++);
			out += move;
			out += line;
		}
	}
	out += "\0338";
	write_all(be_standin::box_descriptor(), out);
}

} // namespace

namespace
{
// A copy of descriptor 2, so that a command's standard error that the caller sets for the
// command's time never takes the boxes; closed at every exec.
std::atomic<int> keptBoxes{-1};
} // namespace

void be_standin::keep_box_descriptor()
{
	const int kept = keptBoxes.load();
	if (kept < 0) {
		// The lowest number allowed is 3, so the copy never takes the place of a closed standard
		// descriptor. If copying fails, -1 is stored and box_descriptor falls back to standard
		// error.
		keptBoxes.store(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3));
		return;
	}
	// The same number, now for what descriptor 2 is: a writer meanwhile reaches one or the other.
	if (dup3(STDERR_FILENO, kept, O_CLOEXEC) < 0 && errno == EBADF)
		keptBoxes.store(-1);
}

int be_standin::box_descriptor()
{
	const int kept = keptBoxes.load();
	return kept >= 0 ? kept : STDERR_FILENO;
}

bool be_standin::person_at_terminal()
{
	// Both are needed: one to read the person's answer, the other to show the question.
	return isatty(STDIN_FILENO) == 1 && isatty(STDERR_FILENO) == 1;
}

int be_standin::terminal_columns()
{
	int rows = 0;
	int columns = 0;
	return screen_size(rows, columns) ? columns : 80;
}

void be_standin::terminal_show_box(const void *owner, const std::vector<std::string> &lines)
{
	Panel &p = panel();
	std::lock_guard<std::mutex> guard(p.lock);
	bool found = false;
	for (auto &box : p.boxes) {
		if (box.first == owner) {
			// Replaced in place, so a box that is updated keeps its position among the others.
			box.second = lines;
			found = true;
		}
	}
	if (!found)
		p.boxes.emplace_back(owner, lines);
	redraw(p);
}

void be_standin::terminal_remove_box(const void *owner)
{
	Panel &p = panel();
	std::lock_guard<std::mutex> guard(p.lock);
	for (auto box = p.boxes.begin(); box != p.boxes.end(); ++box) {
		if (box->first == owner) {
			// Erasing invalidates the iterator, so the loop must end here; an owner without a box
			// causes no redraw.
			p.boxes.erase(box);
			redraw(p);
			return;
		}
	}
}

void be_standin::terminal_write(const std::string &text)
{
	Panel &p = panel();
	std::lock_guard<std::mutex> guard(p.lock);
	// Goes to the present standard error, not the kept copy, so messages follow a redirection that
	// the boxes ignore.
	write_all(STDERR_FILENO, text);
}

std::string be_standin::indented_lines(const std::string &text, const char *indent)
{
	std::string out = indent;
	for (char c : text) {
		out += c;
		if (c == '\n')
			out += indent;
	}
	// Removes the indent added after a final newline, along with trailing blanks: "a\nb\n"
	// indented by two blanks ends after b, with exactly one newline added back.
	while (!out.empty() && (out.back() == ' ' || out.back() == '\n'))
		out.pop_back();
	return out + "\n";
}

std::string be_standin::button_list(const std::vector<std::string> &buttons)
{
	std::string out;
	// Two buttons OK and Cancel give "[0] OK  [1] Cancel".
	for (size_t i = 0; i < buttons.size(); i++)
		out += (i > 0 ? "  [" : "[") + std::to_string(i) + "] " + buttons[i];
	return out;
}

void be_standin::tell(const std::string &text)
{
	terminal_write(std::string(program_invocation_short_name) + ": " + text + "\n");
}

// Both sizes are at least 1, so column() never divides by zero and rows() has a cell to fill.
be_standin::TerminalSurface::TerminalSurface(float width, int columns)
    : fWidth(width > 1 ? width : 1), fColumns(columns > 1 ? columns : 1)
{
}

int be_standin::TerminalSurface::column(float x) const
{
	// Rounds to the nearest column: in a window 400 wide on 80 columns, x = 100 falls on column
	// 20. The result may equal fColumns, which serves as the end of a piece.
	const int at = static_cast<int>(floorf(x * fColumns / fWidth + 0.5f));
	return std::max(0, std::min(fColumns, at));
}

void be_standin::TerminalSurface::fillRect(BRect rect, rgb_color color)
{
	(void)rect;
	(void)color;
}

void be_standin::TerminalSurface::drawText(BRect line, const char *text, rgb_color color,
                                           bool alignRight)
{
	(void)color;
	// The right edge is inclusive, so one unit is added to get the column after the last.
	Piece piece = {line.top, column(line.left), column(line.right + 1),
	               printable_text(text, static_cast<size_t>(fColumns)), alignRight};
	fPieces.push_back(piece);
}

void be_standin::TerminalSurface::drawSunkenBox(BRect box, rgb_color fill)
{
	(void)box;
	(void)fill;
}

void be_standin::TerminalSurface::drawBar(BRect bar, float fraction, rgb_color fill)
{
	(void)fill;
	const int from = column(bar.left);
	// Two cells go to the brackets. A bar of 20 columns has 18 cells inside, and a fraction of 0.5
	// fills 9 of them.
	const int cells = std::max(1, column(bar.right + 1) - from - 2);
	fraction = std::max(0.0f, std::min(1.0f, fraction));
	const int full = static_cast<int>(cells * fraction + 0.5f);
	Piece piece = {bar.top, from, from + cells + 2,
	               "[" + std::string(static_cast<size_t>(full), '#') +
	                   std::string(static_cast<size_t>(cells - full), '.') + "]",
	               false};
	fPieces.push_back(piece);
}

// A box has no room for shapes.
void be_standin::TerminalSurface::fillEllipse(BRect oval, rgb_color color)
{
	(void)oval;
	(void)color;
}

void be_standin::TerminalSurface::fillPolygon(const BPoint *corners, int32 count, rgb_color color)
{
	(void)corners;
	(void)count;
	(void)color;
}

float be_standin::TerminalSurface::textWidth(const char *text, int32 length)
{
	return plain_string_width(text, length);
}

float be_standin::TerminalSurface::lineHeight()
{
	return kPlainLineHeight;
}

float be_standin::TerminalSurface::ascent()
{
	return kPlainAscent;
}

std::vector<std::string> be_standin::TerminalSurface::rows() const
{
	std::vector<Piece> pieces = fPieces;
	// A stable sort keeps the drawing order among pieces of equal top, so what was drawn later
	// overwrites what was drawn earlier.
	std::stable_sort(pieces.begin(), pieces.end(),
	                 [](const Piece &a, const Piece &b) { return a.top < b.top; });
	std::vector<std::string> rows;
	size_t next = 0;
	while (next < pieces.size()) {
		const float top = pieces[next].top;
		// Each cell holds one character, however many bytes it takes.
		std::vector<std::string> cells(static_cast<size_t>(fColumns), " ");
		// Pieces whose tops lie less than half a line, 7 units, below the row's first piece share
		// its row: tops 0, 3 and 18 make two rows. Empty space between rows produces no line.
		for (; next < pieces.size() && pieces[next].top < top + kPlainLineHeight / 2; next++) {
			const Piece &piece = pieces[next];
			std::vector<std::string> characters;
			const size_t length = piece.text.size();
			for (size_t at = 0; at < length;) {
				const size_t step =
				    std::max<size_t>(1, utf8_sequence(&piece.text[at], length - at));
				characters.push_back(piece.text.substr(at, step));
				at += step;
			}
			const int count = static_cast<int>(characters.size());
			// Right-aligned text too long for its piece starts at the left column instead, and the
			// loop below cuts it at the piece's end.
			int start = piece.alignRight ? std::max(piece.column, piece.end - count) : piece.column;
			for (int i = 0; i < count && start + i < piece.end && start + i < fColumns; i++)
				cells[static_cast<size_t>(start + i)] = characters[static_cast<size_t>(i)];
		}
		std::string row;
		for (const std::string &cell : cells)
			row += cell;
		rows.push_back(row);
	}
	return rows;
}
