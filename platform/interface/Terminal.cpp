// Drawing boxes on the terminal: a scrolling region above rows kept for the boxes, redrawn whole.
#include "Terminal.h"

#include <errno.h>
#include <mutex>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

namespace
{

struct Panel {
	std::mutex lock;
	std::vector<std::pair<const void *, std::vector<std::string>>> boxes;
	int keptRows = 0;   // rows kept at the bottom, 0 while nothing is drawn
	int screenRows = 0; // the terminal's height when they were kept
	bool exitHook = false;
};

Panel &panel()
{
	static Panel *instance = new Panel;
	return *instance;
}

void writeAll(const std::string &text)
{
	size_t done = 0;
	while (done < text.size()) {
		const ssize_t written = write(STDERR_FILENO, text.data() + done, text.size() - done);
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0)
			return;
		done += static_cast<size_t>(written);
	}
}

bool screenSize(int &rows, int &columns)
{
	struct winsize size;
	if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
		return false;
	rows = size.ws_row;
	columns = size.ws_col;
	return true;
}

// Clears the kept rows and gives them back to scrolling; the caller holds the lock.
void giveRowsBack(Panel &p)
{
	if (p.keptRows == 0)
		return;
	std::string out = "\0337";
	char move[32];
	for (int row = p.screenRows - p.keptRows + 1; row <= p.screenRows; row++) {
		snprintf(move, sizeof move, "\033[%d;1H\033[2K", row);
		out += move;
	}
	out += "\033[r\0338";
	writeAll(out);
	p.keptRows = 0;
}

// A signal that ends the program must not leave the terminal with rows that never scroll.
void onSignal(int signal)
{
	static const char kGiveBack[] = "\0337\033[r\0338\n";
	ssize_t written = write(STDERR_FILENO, kGiveBack, sizeof kGiveBack - 1);
	(void)written;
	::signal(signal, SIG_DFL);
	raise(signal);
}

void hookSignals()
{
	for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
		struct sigaction old;
		if (sigaction(signal, NULL, &old) != 0 || old.sa_handler != SIG_DFL)
			continue; // the program handles it itself
		struct sigaction ours = {};
		ours.sa_handler = onSignal;
		sigemptyset(&ours.sa_mask);
		sigaction(signal, &ours, NULL);
	}
}

void atExit()
{
	Panel &p = panel();
	std::lock_guard<std::mutex> guard(p.lock);
	giveRowsBack(p);
}

void redraw(Panel &p)
{
	size_t total = 0;
	for (const auto &box : p.boxes)
		total += box.second.size();
	int rows = 0;
	int columns = 0;
	const bool sized = screenSize(rows, columns);
	if (total == 0 || !sized || static_cast<int>(total) + 2 > rows) {
		giveRowsBack(p);
		return;
	}
	char move[48];
	std::string out;
	if (p.keptRows != static_cast<int>(total) || p.screenRows != rows) {
		if (p.screenRows != rows)
			p.keptRows = 0; // the old rows moved with the resize; just start over
		giveRowsBack(p);
		// Make room by scrolling what is there up, then keep the bottom rows out of scrolling.
		out.append(total, '\n');
		snprintf(move, sizeof move, "\033[%zuA\0337\033[1;%dr\0338", total,
		         rows - static_cast<int>(total));
		out += move;
		p.keptRows = static_cast<int>(total);
		p.screenRows = rows;
		if (!p.exitHook) {
			p.exitHook = true;
			atexit(atExit);
			hookSignals();
		}
	}
	out += "\0337";
	int row = rows - static_cast<int>(total) + 1;
	for (const auto &box : p.boxes) {
		for (const std::string &line : box.second) {
			snprintf(move, sizeof move, "\033[%d;1H\033[2K", row++);
			out += move;
			out += line;
		}
	}
	out += "\0338";
	writeAll(out);
}

} // namespace

bool be_standin::terminalDrawing()
{
	return isatty(STDERR_FILENO) == 1;
}

bool be_standin::personAtTerminal()
{
	return isatty(STDIN_FILENO) == 1 && isatty(STDERR_FILENO) == 1;
}

int be_standin::terminalColumns()
{
	int rows = 0;
	int columns = 0;
	return screenSize(rows, columns) ? columns : 80;
}

void be_standin::terminalShowBox(const void *owner, const std::vector<std::string> &lines)
{
	Panel &p = panel();
	std::lock_guard<std::mutex> guard(p.lock);
	bool found = false;
	for (auto &box : p.boxes) {
		if (box.first == owner) {
			box.second = lines;
			found = true;
		}
	}
	if (!found)
		p.boxes.emplace_back(owner, lines);
	redraw(p);
}

void be_standin::terminalRemoveBox(const void *owner)
{
	Panel &p = panel();
	std::lock_guard<std::mutex> guard(p.lock);
	for (auto box = p.boxes.begin(); box != p.boxes.end(); ++box) {
		if (box->first == owner) {
			p.boxes.erase(box);
			redraw(p);
			return;
		}
	}
}

void be_standin::terminalWrite(const std::string &text)
{
	Panel &p = panel();
	std::lock_guard<std::mutex> guard(p.lock);
	writeAll(text);
}

bool be_standin::terminalReadLine(std::string &line)
{
	line.clear();
	for (;;) {
		char c;
		const ssize_t got = read(STDIN_FILENO, &c, 1);
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0)
			return !line.empty();
		if (c == '\n')
			return true;
		line += c;
	}
}

std::string be_standin::terminalText(const char *text, int columns)
{
	std::string out;
	if (text == NULL)
		return out;
	int shown = 0;
	const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
	while (*p != '\0' && shown < columns) {
		const unsigned char c = *p;
		size_t length = 1;
		if (c >= 0xc0 && c <= 0xf4)
			length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
		bool whole = true;
		for (size_t i = 1; i < length; i++)
			if ((p[i] & 0xc0) != 0x80)
				whole = false;
		if (c < 0x20 || c == 0x7f) {
			out += ' ';
		} else if (c < 0x80) {
			out += static_cast<char>(c);
		} else if (c >= 0xc0 && whole) {
			out.append(reinterpret_cast<const char *>(p), length);
			p += length;
			shown++;
			continue;
		} else {
			out += '?';
		}
		p++;
		shown++;
	}
	return out;
}
