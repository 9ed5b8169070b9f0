// The run's settings as the interface kit reads them, and its record as the kit keeps it; all kept
// in RunSettings.cpp, which the host and the tests' library set through RunSettings.h.
#ifndef _INTERFACE_STATE_H
#define _INTERFACE_STATE_H

#include <SupportDefs.h>

namespace be_standin
{

// The modifier keys the host holds down for the run.
uint32 held_modifiers();

// The main screen's size into width and height when the host or a test fixed it; false, with
// the default 1024x768 given, when the display says.
bool fixed_screen(int32 &width, int32 &height);

// The next of the host's scripted answers into index, used up; false when none waits.
bool take_pushed_answer(int32 &index);

// An alert went to be answered, for the record of the run.
void count_alert();

// A shown text control labelled label shows text now, for the record of the run.
void note_text_shown(const char *label, const char *text);

} // namespace be_standin

#endif
