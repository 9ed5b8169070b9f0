// Names as single-quoted shell words: nothing in a name is ever run or expanded by the shell.
#include "Run.h"

#include <string.h>

// A single quote cannot stand inside single quotes: it closes them, is given escaped, and
// they open again.
#define QUOTE_INSIDE "'\\''"

size_t shellWordLength(const char *name, bool guardHyphen)
{
	size_t length = 2;
	if (guardHyphen && name[0] == '-')
		length += 2;
	for (const char *c = name; *c != '\0'; c++)
		length += *c == '\'' ? sizeof QUOTE_INSIDE - 1 : 1;
	return length;
}

void writeShellWord(char *out, const char *name, bool guardHyphen)
{
	*out++ = '\'';
	if (guardHyphen && name[0] == '-') {
		*out++ = '.';
		*out++ = '/';
	}
	for (const char *c = name; *c != '\0'; c++) {
		if (*c == '\'') {
			memcpy(out, QUOTE_INSIDE, sizeof QUOTE_INSIDE - 1);
			out += sizeof QUOTE_INSIDE - 1;
		} else {
			*out++ = *c;
		}
	}
	*out++ = '\'';
	*out = '\0';
}
