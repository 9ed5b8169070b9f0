// Where windows are shown: a display of the table (the X display, the terminal, or nowhere); and
// what that display says of its screen, its keys and its font.
#ifndef _DISPLAY_H
#define _DISPLAY_H

#include "Backend.h"

namespace be_standin
{

// The run's display setting (set_display of the run's settings): kind, or NULL to choose again.
void request_display(const char *kind);
// Chosen once, at the first use after request_display: by the host or a test, else BE_DISPLAY (a
// name of the table), else the first display of a module whose server is named and answers (the X
// display when DISPLAY names one), else the terminal. Asking for a module's display without a
// server ends the program with a message that says so. The backend lives until the next reset.
DisplayBackend &display_backend();
// Where the module file lies: beside libbe, as every module of the kit does.
std::string module_path(const char *file);

// What the display says, through its backend.
bool display_screen_size(int32 &width, int32 &height);
// The modifier keys held on the display, as the platform's B_*_KEY bits; 0 without a display.
uint32 display_modifiers();

// The font of the views: the display's real font on a module's display, else the plain font of
// fixed widths.
float font_string_width(const char *text, int32 length);
// Ascent, descent and leading: the height of one line of text.
float font_line_height();
float font_ascent();

} // namespace be_standin

#endif
