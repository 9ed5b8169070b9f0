// The one reader of UTF-8 in the interface kit: the journal, the terminal and the display use it.
#ifndef _UTF8_WALK_H
#define _UTF8_WALK_H

#include <stddef.h>
#include <string>

namespace be_standin
{

// The length of the valid UTF-8 character at text, given that available bytes are there, or 0
// when the bytes there begin none: a stray continuation byte, a cut-off or overlong sequence, an
// encoded surrogate, anything above U+10FFFF. It reads no byte past the first that does not
// continue the sequence (a terminating NUL ends it too), and never past available.
size_t utf8_sequence(const char *text, size_t available);

// Characters of the first length bytes of text, up to a NUL; an invalid byte counts as one.
size_t utf8_characters(const char *text, size_t length);

// What a line on the terminal or the display may show of text: control characters as blanks,
// each byte that is not UTF-8 as '?', and no more than characters characters.
std::string printable_text(const char *text, size_t characters = static_cast<size_t>(-1));

} // namespace be_standin

#endif
