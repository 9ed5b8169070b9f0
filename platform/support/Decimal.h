// The stand-in's one reader of a whole decimal number, for a typed or scripted answer and an
// option's value; not a platform header.
#ifndef _STAND_IN_DECIMAL_H
#define _STAND_IN_DECIMAL_H

#include <errno.h>
#include <stdlib.h>

namespace be_standin
{

// Whether text is a decimal number from low to high and nothing after it (strtol's reading: blanks
// before it and a sign are taken); then it is stored in value, else value is left as it was.
inline bool read_decimal(const char *text, long low, long high, long &value)
{
	char *end = NULL;
	errno = 0;
	const long read = strtol(text, &end, 10);
	if (end == text || *end != '\0' || errno != 0 || read < low || read > high)
		return false;
	value = read;
	return true;
}

} // namespace be_standin

#endif
