// The terminal on standard error: boxes of shown windows kept in rows of their own, and alert text.
#ifndef _TERMINAL_H
#define _TERMINAL_H

#include <string>
#include <vector>

namespace be_standin
{

// Standard error is a terminal, so windows are drawn on it.
bool terminalDrawing();
// Standard input and standard error are both terminals: a person can answer an alert.
bool personAtTerminal();
// The terminal's width in columns, 80 when it cannot be had.
int terminalColumns();

// Shows owner's box (or replaces it) in the rows kept at the bottom of the terminal; other
// output scrolls above them, so it never runs through a box.
void terminalShowBox(const void *owner, const std::vector<std::string> &lines);
// Clears owner's box; the last box gone gives the rows back.
void terminalRemoveBox(const void *owner);

// Writes text to standard error without splitting a box's drawing.
void terminalWrite(const std::string &text);
// Reads one line of standard input, without its newline; false at the end of the input.
bool terminalReadLine(std::string &line);

// What a box line may show of text: control characters as blanks, invalid UTF-8 as '?', and
// no more than columns characters.
std::string terminalText(const char *text, int columns);

} // namespace be_standin

#endif
