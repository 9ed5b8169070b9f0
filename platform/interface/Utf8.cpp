// Walking UTF-8 byte by byte, stopping at the end and at the first byte that breaks a sequence.
#include "Utf8.h"

#include <stdint.h>
#include <string.h>

// Takes the length and the smallest allowed code from the lead byte, then adds six bits from each
// continuation byte and checks the finished code. The two functions below walk a string by that
// length, or by one byte where it is 0, so they move on even through invalid bytes. Both therefore
// split a string into the same characters.
size_t be_standin::utf8_sequence(const char *text, size_t available)
{
	if (text == NULL || available == 0)
		return 0;
	const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
	const unsigned char c = p[0];
	size_t length;
	uint32_t min;
	uint32_t code;
	if (c < 0x80)
		return 1;
	if (c >= 0xc2 && c <= 0xdf) {
		length = 2;
		min = 0x80;
		code = c & 0x1f;
	} else if (c >= 0xe0 && c <= 0xef) {
		length = 3;
		min = 0x800;
		code = c & 0x0f;
	} else if (c >= 0xf0 && c <= 0xf4) {
		length = 4;
		min = 0x10000;
		code = c & 0x07;
	} else {
		return 0;
	}
	for (size_t i = 1; i < length; i++) {
		if (i >= available || (p[i] & 0xc0) != 0x80)
			return 0;
		code = (code << 6) | (p[i] & 0x3f);
	}
	// Only the whole code shows these cases: e0 80 80 gives 0, below the minimum 0x800 for three
	// bytes, and ed a0 80 gives 0xd800, a surrogate.
	if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
		return 0;
	return length;
}

size_t be_standin::utf8_characters(const char *text, size_t length)
{
	size_t count = 0;
	size_t at = 0;
	while (at < length && text[at] != '\0') {
		const size_t step = utf8_sequence(text + at, length - at);
		at += step == 0 ? 1 : step;
		count++;
	}
	return count;
}

std::string be_standin::printable_text(const char *text, size_t characters)
{
	std::string out;
	if (text == NULL)
		return out;
	const size_t length = strlen(text);
	size_t at = 0;
	for (size_t shown = 0; at < length && shown < characters; shown++) {
		const unsigned char c = static_cast<unsigned char>(text[at]);
		const size_t step = utf8_sequence(text + at, length - at);
		if (c < 0x20 || c == 0x7f)
			out += ' ';
		else if (step == 0)
			out += '?';
		else
			out.append(text + at, step);
		at += step == 0 ? 1 : step;
	}
	return out;
}
