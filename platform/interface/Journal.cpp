// Writing the journal: JSON escaping and numbers, and whole-line appends under one lock.
#include "Journal.h"
#include "Terminal.h"
#include "Utf8.h"

#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <mutex>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace
{

// Builds JSON text and appends it to the journal file one whole line at a time. Each event
// function collects its fields in a JsonLine, whose text grows through raw(), and hands it to
// journal_write, which adds the closing brace and the newline. The descriptor and its lock live in
// one JournalState, and fd is -1 while no journal is open. The state is allocated once and never
// freed, so threads still running at exit can use it.
struct JournalState {
	std::mutex lock;
	int fd = -1;
};

JournalState &journal()
{
	static JournalState *instance = new JournalState;
	return *instance;
}

// Opens path for appending; the caller holds the lock.
void open_journal(JournalState &j, const char *path)
{
	// The old file is closed and fd set to -1 before anything else, so a NULL or empty path, or an
	// open that fails, leaves the journal inactive rather than writing on to the old file.
	if (j.fd >= 0)
		close(j.fd);
	j.fd = -1;
	if (path == NULL || path[0] == '\0')
		return;
	// O_APPEND puts each write at the file's current end, so earlier contents stay; O_CLOEXEC
	// keeps the descriptor out of programs started by exec.
	j.fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
	if (j.fd < 0)
		be_standin::tell(std::string("journal: cannot open ") + path + ": " + strerror(errno));
}

} // namespace

// Goes through the bytes once: ASCII that needs it is escaped, a valid UTF-8 sequence is copied
// whole, and a byte that starts none is escaped alone. A NULL text gives an empty JSON string.
std::string be_standin::json_string(const char *text)
{
	std::string out = "\"";
	if (text == NULL)
		return out + "\"";
	const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
	const unsigned char *end = p + strlen(text);
	char escape[8];
	while (*p != '\0') {
		const unsigned char c = *p;
		if (c == '"' || c == '\\') {
			out += '\\';
			out += static_cast<char>(c);
			p++;
		} else if (c < 0x20) {
			switch (c) {
			case '\n':
				out += "\\n";
				break;
			case '\t':
				out += "\\t";
				break;
			case '\r':
				out += "\\r";
				break;
			case '\b':
				out += "\\b";
				break;
			case '\f':
				out += "\\f";
				break;
			default:
				snprintf(escape, sizeof escape, "\\u%04x", c);
				out += escape;
			}
			p++;
		} else {
			const size_t length =
			    be_standin::utf8_sequence(reinterpret_cast<const char *>(p), end - p);
			if (length == 0) {
				// Only this one byte is used up, so reading resumes at the next byte and a valid
				// character after a stray byte is still kept.
				snprintf(escape, sizeof escape, "\\udc%02x", c);
				out += escape;
				p++;
			} else {
				out.append(reinterpret_cast<const char *>(p), length);
				p += length;
			}
		}
	}
	return out + "\"";
}

std::string be_standin::json_number(double value)
{
	// JSON has no form for infinity or NaN.
	if (!isfinite(value))
		return "null";
	char text[40];
	// Whole numbers below 1e15 are printed without an exponent, so 280 gives 280 and not 2.8e+02,
	// which %g would give at two digits.
	if (value == floor(value) && fabs(value) < 1e15) {
		snprintf(text, sizeof text, "%.0f", value);
		return text;
	}
	// The shortest form that reads back as the same value; the views' coordinates are floats.
	const bool isFloat = static_cast<double>(static_cast<float>(value)) == value;
	// Tries more digits until the text reads back as the value: 386.5 fails as 4e+02, 3.9e+02 and
	// 386, then passes as 386.5. A value that fits a float is compared as a float, so 0.1f stops
	// at 0.1 instead of showing the digits of its widened double. Seventeen digits are enough for
	// any double.
	for (int precision = 1; precision <= 17; precision++) {
		snprintf(text, sizeof text, "%.*g", precision, value);
		if (isFloat ? strtof(text, NULL) == static_cast<float>(value) : strtod(text, NULL) == value)
			break;
	}
	return text;
}

be_standin::JsonObject &be_standin::JsonObject::string(const char *key, const char *value)
{
	return raw(key, json_string(value));
}

be_standin::JsonObject &be_standin::JsonObject::number(const char *key, double value)
{
	return raw(key, json_number(value));
}

// string() and number() both end here, so the comma is placed in one spot. The text starts as a
// lone brace, so a size above 1 means that a field is already there. The value goes in unescaped
// and must be complete JSON.
be_standin::JsonObject &be_standin::JsonObject::raw(const char *key, const std::string &value)
{
	if (fText.size() > 1)
		fText += ",";
	fText += json_string(key);
	fText += ":";
	fText += value;
	return *this;
}

std::string be_standin::json_rect(float left, float top, float right, float bottom)
{
	return "[" + json_number(left) + "," + json_number(top) + "," + json_number(right) + "," +
	       json_number(bottom) + "]";
}

bool be_standin::journal_active()
{
	JournalState &j = journal();
	std::lock_guard<std::mutex> guard(j.lock);
	return j.fd >= 0;
}

void be_standin::journal_write(const JsonObject &line)
{
	// The text is finished before the lock is taken, which keeps the time under the lock to the
	// write itself.
	const std::string text = line.text() + "\n";
	JournalState &j = journal();
	std::lock_guard<std::mutex> guard(j.lock);
	// Checked again under the lock, because the journal may have been closed since the caller
	// asked journal_active.
	if (j.fd < 0)
		return;
	// One write per line, so that lines of several writers never mix.
	size_t done = 0;
	// A short write continues where it stopped, still under the lock; an interrupted one is
	// repeated, and any other error drops the rest of the line.
	while (done < text.size()) {
		const ssize_t written = write(j.fd, text.data() + done, text.size() - done);
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0)
			break;
		done += static_cast<size_t>(written);
	}
}

void be_standin::journal_window_shown(const char *title, BRect frame, int32 type, uint32 flags,
                                      float minWidth, float maxWidth, float minHeight,
                                      float maxHeight, const std::vector<std::string> &views)
{
	if (!journal_active())
		return;
	// The views are JSON already and are joined as they are; the list is longer than its opening
	// bracket once a first view is in.
	std::string list = "[";
	for (const std::string &view : views)
		list += (list.size() > 1 ? "," : "") + view;
	list += "]";
	const std::string limits = "[" + json_number(minWidth) + "," + json_number(maxWidth) + "," +
	                           json_number(minHeight) + "," + json_number(maxHeight) + "]";
	journal_write(JsonLine("window-shown")
	                  .string("title", title)
	                  .raw("frame", json_rect(frame.left, frame.top, frame.right, frame.bottom))
	                  .number("type", type)
	                  .number("flags", flags)
	                  .raw("limits", limits)
	                  .raw("views", list));
}

void be_standin::journal_window_closed(const char *title)
{
	if (journal_active())
		journal_write(JsonLine("window-closed").string("title", title));
}

void be_standin::journal_activate(const char *title)
{
	if (journal_active())
		journal_write(JsonLine("activate").string("title", title));
}

void be_standin::journal_alert(const char *title, const char *text,
                               const std::vector<std::string> &buttons, int32 width, int32 type,
                               int32 answer, const char *source)
{
	if (!journal_active())
		return;
	std::string list = "[";
	// Button labels are plain text, so unlike the views above each one is escaped here.
	for (size_t i = 0; i < buttons.size(); i++)
		list += (i > 0 ? "," : "") + json_string(buttons[i].c_str());
	list += "]";
	journal_write(JsonLine("alert")
	                  .string("title", title)
	                  .string("text", text)
	                  .raw("buttons", list)
	                  .number("width", width)
	                  .number("type", type)
	                  .number("answer", answer)
	                  .string("source", source));
}

void be_standin::journal_bar(const char *label, float value, float max, const char *trailing)
{
	if (journal_active())
		journal_write(JsonLine("bar")
		                  .string("label", label)
		                  .number("value", value)
		                  .number("max", max)
		                  .string("trailing", trailing));
}

void be_standin::journal_text(const char *label, const char *text)
{
	if (journal_active())
		journal_write(JsonLine("text").string("label", label).string("text", text));
}

void be_standin::open_journal_at(const char *path)
{
	JournalState &j = journal();
	// The lock is held while open_journal reports a failure through tell, which takes the
	// terminal's lock; code holding the terminal's lock must therefore not call into the journal.
	std::lock_guard<std::mutex> guard(j.lock);
	open_journal(j, path);
}
