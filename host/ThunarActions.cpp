// A small reader of the actions file: only what its layout needs, the elements at the top of
// <actions>, and comments, CDATA, processing instructions and the document type skipped whole.
#include "ThunarActions.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace host
{

// This prefix is the sole mark by which isOurs knows an action as ours; change it, and actions
// already in a user's file would stay there and gain twins.
const char kOurActionPrefix[] = "tracker-host:";
const char kNoActions[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n";

namespace
{

struct Span {
	size_t begin;
	size_t end;
};

// Offsets into the very string that layoutOf read, useless once that string is edited. When
// layoutOf returns, just one of rootClose and rootEmptyBegin is set.
struct Layout {
	size_t rootClose = std::string::npos;      // where </actions> begins
	size_t rootEmptyBegin = std::string::npos; // where <actions/> begins, if so written
	size_t rootEmptyEnd = 0;
	std::vector<Span> actions;
};

// The search starts after the opening characters, so that those of "<!--" cannot count as part of
// its own "-->".
size_t skipPast(const std::string &xml, size_t from, const char *end)
{
	const size_t at = xml.find(end, from);
	if (at == std::string::npos)
		throw NotActions("it ends inside markup");
	return at + std::strlen(end);
}

// The end of a tag or declaration that begins at from: past its '>', outside quotes and, for the
// document type, outside its internal subset.
size_t tagEnd(const std::string &xml, size_t from)
{
	char quote = 0;
	int brackets = 0;
	for (size_t i = from + 1; i < xml.size(); i++) {
		const char c = xml[i];
		if (quote != 0) {
			if (c == quote)
				quote = 0;
		} else if (c == '"' || c == '\'') {
			quote = c;
		} else if (c == '[') {
			brackets++;
		} else if (c == ']') {
			brackets--;
		} else if (c == '>' && brackets <= 0) {
			return i + 1;
		}
	}
	throw NotActions("it ends inside a tag");
}

// Tracks depth: 1 is inside <actions>, 2 inside one of its children. It throws NotActions where it
// cannot make out the layout, so callers get no partial result to write back.
Layout layoutOf(const std::string &xml)
{
	Layout layout;
	int depth = 0;
	bool rootSeen = false;
	size_t actionBegin = std::string::npos;
	for (size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at)) {
		if (xml.compare(at, 4, "<!--") == 0) {
			at = skipPast(xml, at + 4, "-->");
			continue;
		}
		if (xml.compare(at, 9, "<![CDATA[") == 0) {
			at = skipPast(xml, at + 9, "]]>");
			continue;
		}
		if (xml.compare(at, 2, "<?") == 0) {
			at = skipPast(xml, at + 2, "?>");
			continue;
		}
		// tagEnd throws unless a '>' follows, which keeps the reads at at + 1 and end - 2 within
		// the text.
		const size_t end = tagEnd(xml, at);
		if (xml[at + 1] == '!') { // the document type
			at = end;
			continue;
		}
		const bool closing = xml[at + 1] == '/';
		const bool empty = !closing && xml[end - 2] == '/';
		size_t nameEnd = at + (closing ? 2 : 1);
		while (nameEnd < end && !std::isspace(static_cast<unsigned char>(xml[nameEnd])) &&
		       xml[nameEnd] != '/' && xml[nameEnd] != '>')
			nameEnd++;
		const std::string name =
		    xml.substr(at + (closing ? 2 : 1), nameEnd - at - (closing ? 2 : 1));

		if (!closing && depth == 0) {
			if (rootSeen || name != "actions")
				throw NotActions("its top element is not <actions>");
			rootSeen = true;
			if (empty) {
				layout.rootEmptyBegin = at;
				layout.rootEmptyEnd = end;
			} else {
				depth = 1;
			}
		} else if (!closing) {
			if (!empty) {
				depth++;
				// An <action> nested deeper is not recorded, since the spans are cut out whole.
				if (depth == 2 && name == "action")
					actionBegin = at;
			}
		} else {
			if (depth == 2 && name == "action" && actionBegin != std::string::npos) {
				layout.actions.push_back(Span{actionBegin, end});
				actionBegin = std::string::npos;
			}
			if (depth == 1 && name == "actions")
				layout.rootClose = at;
			if (depth == 0)
				throw NotActions("a closing tag has no opening one");
			depth--;
		}
		at = end;
	}
	if (!rootSeen || depth != 0 ||
	    (layout.rootClose == std::string::npos && layout.rootEmptyBegin == std::string::npos))
		throw NotActions("it holds no complete <actions> element");
	return layout;
}

bool isOurs(const std::string &xml, const Span &action)
{
	const std::string open = "<unique-id>";
	const size_t id = xml.find(open, action.begin);
	// The search runs on to the end of the file, so a hit past action.end belongs to a later
	// action.
	if (id == std::string::npos || id >= action.end)
		return false;
	size_t text = id + open.size();
	while (text < action.end && std::isspace(static_cast<unsigned char>(xml[text])))
		text++;
	return xml.compare(text, std::strlen(kOurActionPrefix), kOurActionPrefix) == 0;
}

bool blank(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

std::string withoutOurActions(const std::string &xml)
{
	const Layout layout = layoutOf(xml);
	std::string result = xml;
	// Goes from last to first: each erase shifts only what lies after it, so the spans still to
	// come, measured in xml, also fit result.
	for (auto action = layout.actions.rbegin(); action != layout.actions.rend(); ++action) {
		if (!isOurs(xml, *action))
			continue;
		size_t begin = action->begin;
		// Takes the blank space before the action too: "<actions>\n
		// <action>...</action>\n</actions>" becomes "<actions>\n</actions>". unmergeThunar
		// compares the outcome exactly with the start text.
		while (begin > 0 && blank(xml[begin - 1]))
			begin--;
		result.erase(begin, action->end - begin);
	}
	return result;
}

// Taking ours out first makes a repeated merge replace them instead of adding them twice. The
// layout is then read from result, because the removal has moved the offsets.
std::string withOurActions(const std::string &xml, const std::string &ours)
{
	std::string result = withoutOurActions(xml);
	const Layout layout = layoutOf(result);
	if (layout.rootEmptyBegin != std::string::npos) {
		result.replace(layout.rootEmptyBegin, layout.rootEmptyEnd - layout.rootEmptyBegin,
		               "<actions>" + ours + "\n</actions>");
		return result;
	}
	// Right after the last markup before </actions>, so the blank space before it stays after ours.
	size_t at = layout.rootClose;
	while (at > 0 && blank(result[at - 1]))
		at--;
	result.insert(at, ours);
	// For "<actions></actions>" there is no blank space to keep, so a line break is added before
	// the closing tag.
	if (result.compare(at + ours.size(), 2, "</") == 0)
		result.insert(at + ours.size(), "\n");
	return result;
}

// For element text only, as quotes pass unchanged. One pass over the input keeps an added "&" from
// being escaped again: "a<b" gives "a&lt;b".
std::string xmlText(const std::string &text)
{
	std::string out;
	for (char c : text) {
		switch (c) {
		case '&':
			out += "&amp;";
			break;
		case '<':
			out += "&lt;";
			break;
		case '>':
			out += "&gt;";
			break;
		default:
			out += c;
		}
	}
	return out;
}

} // namespace host
