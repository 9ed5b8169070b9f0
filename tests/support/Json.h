// A small JSON reader for the journal's lines: objects, arrays, strings, numbers, true, false,
// null.
#ifndef TESTS_JSON_H
#define TESTS_JSON_H

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace json
{

// Parsing turns a text into a tree of Value objects by recursive descent: parseValue looks at the
// next character that is not blank, picks the kind from it and calls itself for members and
// elements. All parser methods share one position, fAt, which only moves forward, and each leaves
// it just behind what it read. Errors come out as exceptions, so a tree that is returned came from
// a text read to its end. Only the member of a Value that fits its kind is filled; the others keep
// their defaults.
struct Value {
	enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
	bool boolean = false;
	double number = 0;
	std::string string;
	std::vector<Value> array;
	std::map<std::string, Value> object;

	bool has(const std::string &key) const { return kind == Object && object.count(key) != 0; }
	// Throws for a missing key and for a value that is not an object, so a test stops with the
	// name of the field instead of reading a default.
	const Value &operator[](const std::string &key) const
	{
		auto found = object.find(key);
		if (kind != Object || found == object.end())
			throw std::runtime_error("no field " + key);
		return found->second;
	}
	const Value &operator[](size_t index) const { return array.at(index); }
	// Neither str() nor num() checks the kind: a value of another kind gives an empty string or 0.
	const std::string &str() const { return string; }
	double num() const { return number; }
};

class Parser
{
public:
	// Keeps a reference, so the text must outlive the parser.
	explicit Parser(const std::string &text) : fText(text) {}

	Value parse()
	{
		Value value = parseValue();
		skipBlanks();
		// One value must fill the whole text apart from blanks: "{} x" is refused although "{}"
		// was read.
		if (fAt != fText.size())
			fail("trailing characters");
		return value;
	}

private:
	[[noreturn]] void fail(const std::string &why)
	{
		throw std::runtime_error("bad JSON (" + why + ") at " + std::to_string(fAt) + ": " + fText);
	}
	void skipBlanks()
	{
		while (fAt < fText.size() && (fText[fAt] == ' ' || fText[fAt] == '\t' ||
		                              fText[fAt] == '\n' || fText[fAt] == '\r'))
			fAt++;
	}
	// Skips blanks and returns the next character without consuming it. It fails at the end of the
	// text, so callers need no check of their own.
	char peek()
	{
		skipBlanks();
		if (fAt >= fText.size())
			fail("unexpected end");
		return fText[fAt];
	}
	void expect(char c)
	{
		if (peek() != c)
			fail(std::string("expected ") + c);
		fAt++;
	}
	// Writes a code point as one to four bytes, six bits in each byte after the first. For example
	// 0xE9 becomes 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
	static void appendUtf8(std::string &out, unsigned code)
	{
		if (code < 0x80) {
			out += char(code);
		} else if (code < 0x800) {
			out += char(0xC0 | (code >> 6));
			out += char(0x80 | (code & 0x3F));
		} else if (code < 0x10000) {
			out += char(0xE0 | (code >> 12));
			out += char(0x80 | ((code >> 6) & 0x3F));
			out += char(0x80 | (code & 0x3F));
		} else {
			out += char(0xF0 | (code >> 18));
			out += char(0x80 | ((code >> 12) & 0x3F));
			out += char(0x80 | ((code >> 6) & 0x3F));
			out += char(0x80 | (code & 0x3F));
		}
	}
	unsigned hex4()
	{
		if (fAt + 4 > fText.size())
			fail("short escape");
		unsigned code = std::stoul(fText.substr(fAt, 4), nullptr, 16);
		fAt += 4;
		return code;
	}
	std::string parseString()
	{
		// The loop below reads fText directly rather than through peek(), because blanks inside a
		// string belong to it.
		expect('"');
		std::string out;
		while (true) {
			if (fAt >= fText.size())
				fail("open string");
			char c = fText[fAt++];
			if (c == '"')
				return out;
			if (c != '\\') {
				out += c;
				continue;
			}
			char e = fText[fAt++];
			switch (e) {
			case 'n':
				out += '\n';
				break;
			case 't':
				out += '\t';
				break;
			case 'r':
				out += '\r';
				break;
			case 'b':
				out += '\b';
				break;
			case 'f':
				out += '\f';
				break;
			case '/':
				out += '/';
				break;
			case '\\':
				out += '\\';
				break;
			case '"':
				out += '"';
				break;
			case 'u': {
				unsigned code = hex4();
				// The journal writes a byte that is not valid UTF-8 as \udcXX: XX is the byte.
				if (code >= 0xDC80 && code <= 0xDCFF) {
					out += char(code - 0xDC00);
					break;
				}
				if (code >= 0xD800 && code < 0xDC00 && fText.compare(fAt, 2, "\\u") == 0) {
					fAt += 2;
					unsigned low = hex4();
					code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
				}
				appendUtf8(out, code);
				break;
			}
			default:
				fail("bad escape");
			}
		}
	}
	Value parseValue()
	{
		Value value;
		char c = peek();
		if (c == '{') {
			value.kind = Value::Object;
			fAt++;
			// The empty object is handled first, since the loop expects a key at once; the array
			// below does the same for its first element.
			if (peek() == '}') {
				fAt++;
				return value;
			}
			while (true) {
				std::string key = parseString();
				expect(':');
				// If a key comes twice, the later value replaces the earlier one.
				value.object[key] = parseValue();
				if (peek() == ',') {
					fAt++;
					continue;
				}
				expect('}');
				return value;
			}
		}
		if (c == '[') {
			value.kind = Value::Array;
			fAt++;
			if (peek() == ']') {
				fAt++;
				return value;
			}
			while (true) {
				value.array.push_back(parseValue());
				if (peek() == ',') {
					fAt++;
					continue;
				}
				expect(']');
				return value;
			}
		}
		if (c == '"') {
			value.kind = Value::String;
			value.string = parseString();
			return value;
		}
		// The position stands on the first character of the value, as peek() has skipped the
		// blanks before it.
		if (fText.compare(fAt, 4, "true") == 0 || fText.compare(fAt, 5, "false") == 0) {
			value.kind = Value::Bool;
			value.boolean = fText[fAt] == 't';
			fAt += value.boolean ? 4 : 5;
			return value;
		}
		// The kind is already Null by default, so only the position has to move.
		if (fText.compare(fAt, 4, "null") == 0) {
			fAt += 4;
			return value;
		}
		size_t used = 0;
		value.kind = Value::Number;
		// Whatever is left must be a number; stod throws when the text does not start with one,
		// and tells in used how far it read.
		value.number = std::stod(fText.substr(fAt), &used);
		fAt += used;
		return value;
	}

	const std::string &fText;
	size_t fAt = 0;
};

// The parser is gone when this returns, but the Value owns its strings and members and does not
// depend on the text.
inline Value parse(const std::string &text)
{
	return Parser(text).parse();
}

} // namespace json

#endif
