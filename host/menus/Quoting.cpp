// Quoting for the shell, for the Desktop Entry rules and for XML.
#include "Quoting.h"

namespace host
{

std::string shellWord(const std::string &text)
{
	std::string word = "'";
	// A quote cannot stand within single quotes, so it's becomes 'it'\''s': closed, escaped,
	// reopened.
	for (char c : text)
		word += c == '\'' ? std::string("'\\''") : std::string(1, c);
	return word + "'";
}

std::string execWord(const std::string &text)
{
	std::string word = "\"";
	for (char c : text) {
		// The text a$b becomes "a\$b"; keyValue, applied afterwards, doubles that backslash.
		if (c == '"' || c == '`' || c == '$' || c == '\\')
			word += '\\';
		word += c;
	}
	return word + "\"";
}

std::string keyValue(const std::string &text)
{
	std::string value;
	for (size_t i = 0; i < text.size(); i++) {
		const char c = text[i];
		// Readers drop blanks after the equals sign, so a leading space is escaped.
		if (c == '\\')
			value += "\\\\";
		else if (c == ' ' && i == 0)
			value += "\\s";
		else
			value += c;
	}
	return value;
}

std::string xmlText(const std::string &text)
{
	std::string out;
	// A single pass keeps the & of an added &lt; from being escaped again.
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
