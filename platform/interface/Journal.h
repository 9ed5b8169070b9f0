// The journal of windows and alerts: one JSON object per line, appended to a file as things happen.
//
// Every line is a JSON object with an "event" field. Strings are JSON strings: quotes,
// backslashes and control characters are escaped (\n, \t, \u0001, ...), and valid UTF-8 is kept
// as it is. A byte that is not part of valid UTF-8 (a stray continuation byte, a cut-off or
// overlong sequence, an encoded surrogate, anything above U+10FFFF) is written as the escape
// \udcXX, where XX is the byte in hex (0x80 gives \udc80). Valid UTF-8 never yields a code point
// between U+DC80 and U+DCFF, so the bytes come back exactly: decode the JSON string and map each
// of those code points back to its byte (Python: json.loads, then
// .encode("utf-8", "surrogateescape")). Numbers are JSON numbers in their shortest exact form
// (280, 386.5).
#ifndef _JOURNAL_H
#define _JOURNAL_H

#include <Rect.h>
#include <SupportDefs.h>

#include <string>
#include <vector>

namespace be_standin
{

std::string json_string(const char *text);
std::string json_number(double value);

// A JSON object under construction, its fields in the order they are added.
class JsonObject
{
public:
	JsonObject() : fText("{") {}

	JsonObject &string(const char *key, const char *value);
	JsonObject &number(const char *key, double value);
	// value is JSON already (an array or object).
	JsonObject &raw(const char *key, const std::string &value);

	std::string text() const { return fText + "}"; }

private:
	std::string fText;
};

// One journal line under construction: an object whose first field is its event.
class JsonLine : public JsonObject
{
public:
	explicit JsonLine(const char *event) { string("event", event); }
};

// A rectangle as [left,top,right,bottom].
std::string json_rect(float left, float top, float right, float bottom);

// The run's journal setting (set_journal of the run's settings): appends to path from now on, or
// ends the journal for NULL.
void open_journal_at(const char *path);
// Whether a journal is being written, as open_journal_at set it.
bool journal_active();
// Appends the line, whole, and flushes it; safe from any thread.
void journal_write(const JsonObject &line);

// One function per event of the journal; each writes nothing while no journal is active.
// views: the views' own descriptions, in the order of the tree.
void journal_window_shown(const char *title, BRect frame, int32 type, uint32 flags, float minWidth,
                          float maxWidth, float minHeight, float maxHeight,
                          const std::vector<std::string> &views);
void journal_window_closed(const char *title);
void journal_activate(const char *title);
// source: who or what gave the answer.
void journal_alert(const char *title, const char *text, const std::vector<std::string> &buttons,
                   int32 width, int32 type, int32 answer, const char *source);
void journal_bar(const char *label, float value, float max, const char *trailing);
void journal_text(const char *label, const char *text);

} // namespace be_standin

#endif
