// The actions file read by Expat, which tells where each element lies in the file's bytes: ours
// are cut out at those spans and the rest of the user's file is kept byte for byte.
#include "ThunarActions.h"

#include <dlfcn.h>
#include <expat.h>

#include <cstring>
#include <string>
#include <vector>

namespace host
{

const char kOurActionPrefix[] = "tracker-host:";
const char kNoActions[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n";

namespace
{

// A byte span of the file, from the first byte of a start tag past the last of its end tag.
struct Span {
	size_t begin = 0;
	size_t end = 0;
};

struct Action {
	Span span;
	bool ours = false;
};

struct Layout {
	Span rootOpen;                        // <actions ...>, or the whole <actions/>
	size_t rootClose = std::string::npos; // where </actions> begins; npos for <actions/>
	std::vector<Action> actions;          // the elements <action> right inside <actions>
};

// Expat's functions, found in the library the first time a file is read: a run reads none, and
// the host starts without loading it.
struct Expat {
	std::string problem; // why Expat cannot be used; empty once every function is found
	decltype(&XML_ParserCreate) parserCreate = nullptr;
	decltype(&XML_ParserFree) parserFree = nullptr;
	decltype(&XML_SetUserData) setUserData = nullptr;
	decltype(&XML_SetElementHandler) setElementHandler = nullptr;
	decltype(&XML_SetCharacterDataHandler) setCharacterDataHandler = nullptr;
	decltype(&XML_SetXmlDeclHandler) setXmlDeclHandler = nullptr;
	decltype(&XML_Parse) parse = nullptr;
	decltype(&XML_StopParser) stopParser = nullptr;
	decltype(&XML_GetErrorCode) errorCode = nullptr;
	decltype(&XML_ErrorString) errorString = nullptr;
	decltype(&XML_GetCurrentByteIndex) byteIndex = nullptr;
	decltype(&XML_GetCurrentByteCount) byteCount = nullptr;
	decltype(&XML_GetCurrentLineNumber) lineNumber = nullptr;
	decltype(&XML_GetCurrentColumnNumber) columnNumber = nullptr;
};

template <typename Function> void find(void *library, const char *name, Function &function)
{
	function = reinterpret_cast<Function>(dlsym(library, name));
}

Expat loadExpat()
{
	Expat e;
	// Kept loaded for the rest of the process, as a library the host linked would be.
	void *library = dlopen(HOST_EXPAT_SONAME, RTLD_NOW | RTLD_LOCAL);
	if (library == nullptr) {
		const char *why = dlerror();
		e.problem =
		    std::string("Expat cannot be loaded: ") + (why != nullptr ? why : HOST_EXPAT_SONAME);
		return e;
	}
	find(library, "XML_ParserCreate", e.parserCreate);
	find(library, "XML_ParserFree", e.parserFree);
	find(library, "XML_SetUserData", e.setUserData);
	find(library, "XML_SetElementHandler", e.setElementHandler);
	find(library, "XML_SetCharacterDataHandler", e.setCharacterDataHandler);
	find(library, "XML_SetXmlDeclHandler", e.setXmlDeclHandler);
	find(library, "XML_Parse", e.parse);
	find(library, "XML_StopParser", e.stopParser);
	find(library, "XML_GetErrorCode", e.errorCode);
	find(library, "XML_ErrorString", e.errorString);
	find(library, "XML_GetCurrentByteIndex", e.byteIndex);
	find(library, "XML_GetCurrentByteCount", e.byteCount);
	find(library, "XML_GetCurrentLineNumber", e.lineNumber);
	find(library, "XML_GetCurrentColumnNumber", e.columnNumber);
	if (!e.parserCreate || !e.parserFree || !e.setUserData || !e.setElementHandler ||
	    !e.setCharacterDataHandler || !e.setXmlDeclHandler || !e.parse || !e.stopParser ||
	    !e.errorCode || !e.errorString || !e.byteIndex || !e.byteCount || !e.lineNumber ||
	    !e.columnNumber)
		e.problem = std::string("Expat (" HOST_EXPAT_SONAME ") lacks a function it should have");
	return e;
}

// Expat, or NotActions telling why it cannot be used.
const Expat &expat()
{
	static const Expat loaded = loadExpat();
	if (!loaded.problem.empty())
		throw NotActions(loaded.problem);
	return loaded;
}

// What the handlers gather while Expat reads the file.
struct Reading {
	const Expat *expat = nullptr;
	XML_Parser parser = nullptr;
	const std::string *xml = nullptr;
	Layout layout;
	int depth = 0;
	std::string problem;  // why the file is no list of actions, once known
	std::string uniqueId; // the text of the current action's <unique-id>
	bool inUniqueId = false;
	Span tag; // the start tag of the current action
};

// The bytes of the construct that Expat reports now.
Span current(const Reading &reading)
{
	Span span;
	span.begin = static_cast<size_t>(reading.expat->byteIndex(reading.parser));
	span.end = span.begin + static_cast<size_t>(reading.expat->byteCount(reading.parser));
	return span;
}

void stop(Reading &reading, const std::string &why)
{
	if (reading.problem.empty())
		reading.problem = why;
	reading.expat->stopParser(reading.parser, XML_FALSE);
}

// A tag that the file's own bytes do not hold there came out of an entity: no span can cut it.
bool tagIsThere(const Reading &reading, const Span &span, const char *text)
{
	return span.end > span.begin && reading.xml->compare(span.begin, std::strlen(text), text) == 0;
}

void XMLCALL startElement(void *data, const XML_Char *name, const XML_Char **)
{
	Reading &reading = *static_cast<Reading *>(data);
	const Span span = current(reading);
	reading.depth++;
	if (reading.depth == 1) {
		if (std::strcmp(name, "actions") != 0)
			return stop(reading, std::string("its top element is <") + name + ">, not <actions>");
		if (!tagIsThere(reading, span, "<actions"))
			return stop(reading, "its <actions> comes from an entity");
		reading.layout.rootOpen = span;
	} else if (reading.depth == 2 && std::strcmp(name, "action") == 0) {
		if (!tagIsThere(reading, span, "<action"))
			return stop(reading, "an <action> comes from an entity");
		reading.tag = span;
		reading.uniqueId.clear();
	} else if (reading.depth == 3 && std::strcmp(name, "unique-id") == 0) {
		reading.inUniqueId = true;
	}
}

void XMLCALL endElement(void *data, const XML_Char *name)
{
	Reading &reading = *static_cast<Reading *>(data);
	Span span = current(reading);
	// An empty-element tag has ended with its start tag.
	const bool empty = span.end == span.begin;
	if (reading.depth == 1) {
		if (!empty) {
			if (!tagIsThere(reading, span, "</actions"))
				return stop(reading, "its </actions> comes from an entity");
			reading.layout.rootClose = span.begin;
		}
	} else if (reading.depth == 2 && std::strcmp(name, "action") == 0) {
		if (empty)
			span = reading.tag;
		else if (!tagIsThere(reading, span, "</action"))
			return stop(reading, "an </action> comes from an entity");
		Action action;
		action.span.begin = reading.tag.begin;
		action.span.end = span.end;
		// Ours by the element's own text, whatever a comment or another element says.
		const size_t text = reading.uniqueId.find_first_not_of(" \t\r\n");
		action.ours =
		    text != std::string::npos &&
		    reading.uniqueId.compare(text, std::strlen(kOurActionPrefix), kOurActionPrefix) == 0;
		reading.layout.actions.push_back(action);
	} else if (reading.depth == 3) {
		reading.inUniqueId = false;
	}
	reading.depth--;
}

void XMLCALL characters(void *data, const XML_Char *text, int length)
{
	Reading &reading = *static_cast<Reading *>(data);
	if (reading.inUniqueId)
		reading.uniqueId.append(text, static_cast<size_t>(length));
}

void XMLCALL declaration(void *data, const XML_Char *, const XML_Char *encoding, int)
{
	Reading &reading = *static_cast<Reading *>(data);
	if (encoding == nullptr)
		return;
	std::string lower = encoding;
	for (char &c : lower)
		c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
	// Our actions are written in UTF-8, and so must the file be.
	if (lower != "utf-8" && lower != "utf8")
		stop(reading, std::string("it is written in ") + encoding + ", not UTF-8");
}

// Where every action lies in xml; NotActions when it is not well-formed or no list of actions.
Layout layoutOf(const std::string &xml)
{
	const Expat &e = expat();
	// Read as UTF-8 whatever the file declares: byte spans must mean the same as our bytes.
	XML_Parser parser = e.parserCreate("UTF-8");
	if (parser == nullptr)
		throw std::bad_alloc();
	Reading reading;
	reading.expat = &e;
	reading.parser = parser;
	reading.xml = &xml;
	e.setUserData(parser, &reading);
	e.setElementHandler(parser, startElement, endElement);
	e.setCharacterDataHandler(parser, characters);
	e.setXmlDeclHandler(parser, declaration);
	const bool parsed =
	    e.parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
	std::string why = reading.problem;
	if (!parsed && why.empty())
		why = std::string(e.errorString(e.errorCode(parser))) + " at line " +
		      std::to_string(e.lineNumber(parser)) + ", column " +
		      std::to_string(e.columnNumber(parser) + 1);
	e.parserFree(parser);
	if (!why.empty())
		throw NotActions(why);
	return reading.layout;
}

bool blank(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isBlank(const std::string &text)
{
	for (char c : text)
		if (!blank(c))
			return false;
	return true;
}

// ours with the file's own line ends.
std::string withLineEnds(const std::string &xml, const std::string &ours)
{
	if (xml.find("\r\n") == std::string::npos)
		return ours;
	std::string result;
	for (char c : ours)
		result += c == '\n' ? std::string("\r\n") : std::string(1, c);
	return result;
}

// Notes in the files that withOurActions changes beyond putting ours in, so that taking ours
// out gives the user's bytes back. An XML comment holds no "--".
const char kOpenedNote[] =
    "<!-- tracker-host opened this empty list for its actions; it closes it when they go. -->";
const char kBlankNote[] =
    "<!-- tracker-host wrote its actions into a blank file; it is blank again when they go. -->";

// A blank file with ours after it: blank space may come before the first markup, where no XML
// declaration stands, and the file's own blank comes back once ours are out.
std::string fromBlank(const std::string &blank, const std::string &ours)
{
	const std::string newline = withLineEnds(blank, "\n");
	return blank + kBlankNote + newline + "<actions>" + ours + newline + "</actions>" + newline;
}

} // namespace

std::string withoutOurActions(const std::string &xml)
{
	if (isBlank(xml)) // Thunar reads it as no action at all
		return xml;
	const Layout layout = layoutOf(xml);
	std::string result = xml;
	for (auto action = layout.actions.rbegin(); action != layout.actions.rend(); ++action) {
		if (!action->ours)
			continue;
		size_t begin = action->span.begin;
		while (begin > 0 && blank(xml[begin - 1]))
			begin--;
		result.erase(begin, action->span.end - begin);
	}
	// What withOurActions changed besides putting ours in goes back as it was.
	const size_t lead = result.find_first_not_of(" \t\r\n");
	const std::string before = result.substr(0, lead);
	if (result == fromBlank(before, ""))
		return before;
	if (layout.rootClose != std::string::npos) {
		const size_t content = layout.rootOpen.end;
		for (const char *newline : {"\n", "\r\n"}) {
			const std::string opened = std::string(kOpenedNote) + newline + "</actions>";
			if (result.compare(content, opened.size(), opened) == 0) {
				std::string closed =
				    result.substr(layout.rootOpen.begin, content - layout.rootOpen.begin);
				closed.insert(closed.size() - 1, "/");
				result.replace(layout.rootOpen.begin,
				               content + opened.size() - layout.rootOpen.begin, closed);
				break;
			}
		}
	}
	return result;
}

std::string withOurActions(const std::string &xml, const std::string &given)
{
	std::string result = withoutOurActions(xml);
	if (isBlank(result))
		return fromBlank(result, withLineEnds(result, given));
	const Layout layout = layoutOf(result);
	const std::string ours = withLineEnds(result, given);
	const std::string newline = withLineEnds(result, "\n");
	if (layout.rootClose == std::string::npos) {
		// <actions/>, opened to hold ours; its attributes stay, and the note closes it again.
		const Span &root = layout.rootOpen;
		std::string open = result.substr(root.begin, root.end - root.begin);
		open.erase(open.rfind('/'), 1);
		result.replace(root.begin, root.end - root.begin,
		               open + kOpenedNote + ours + newline + "</actions>");
		return result;
	}
	// Right after the last markup before </actions>, so the blank space before it stays after
	// ours, and nothing else is added: taking ours out gives the same bytes back.
	size_t at = layout.rootClose;
	while (at > layout.rootOpen.end && blank(result[at - 1]))
		at--;
	result.insert(at, ours);
	return result;
}

} // namespace host
