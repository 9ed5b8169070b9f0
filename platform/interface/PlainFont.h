// The stand-in's one font, a plain 12-point face of fixed widths, and the control heights from it.
#ifndef _PLAIN_FONT_H
#define _PLAIN_FONT_H

#include <SupportDefs.h>

namespace be_standin
{

// Ascent 10, descent 3, leading 1: a line of text is 14 units high.
const float kPlainAscent = 10;
const float kPlainLineHeight = 14;
// A text control is one line of text in a box with a two-unit frame and inset above and
// below, plus the one unit that a height (bottom minus top) leaves out: 14 + 5 = 19 with the
// plain font.
const float kTextControlExtra = 5;
// A status bar is its label line, a gap of 4 and a bar 16 high: 14 + 4 + 16 = 34.
const float kStatusBarGap = 4;
const float kStatusBarBarHeight = 16;

// The width of the first length bytes of string (up to a NUL): every character has a fixed
// width close to a 12-point sans face; a character beyond ASCII counts once, whatever its length
// in UTF-8, with the width of a digit, and so does each byte that is not UTF-8 (drawn as '?').
float plain_string_width(const char *string, int32 length);

// The height that the next control of className takes: one queued by a test, else fallback.
float control_height(const char *className, float fallback);

} // namespace be_standin

#endif
