// The settings a host gives a run of the stand-in, and the record of what the run showed; the
// host sets them from its command line, the tests' library from its controls. All are kept in
// platform/interface/RunSettings.cpp.
#ifndef _RUN_SETTINGS_H
#define _RUN_SETTINGS_H

#include <SupportDefs.h>

#include <stddef.h>

namespace be_standin
{

// The modifier keys held for the run, on top of those held on the display.
void set_held_modifiers(uint32 keys);

// is_computer_on() reports 0 while on is false.
void set_computer_on(bool on);

// Where windows are shown: a kind of the table of displays (platform/interface/DisplayKinds.cpp),
// by its name; NULL lets BE_DISPLAY and DISPLAY decide again. A module's kind without its server
// ends the program with a message.
void set_display(const char *kind);

// The main screen's size: its frame is (0, 0, width - 1, height - 1). A size that is not
// positive gives the display's size back, else 1024x768.
void set_screen(int32 width, int32 height);

// The next alert that nobody answers in person takes index; repeatable, used in order.
void push_answer(int32 index);

// The journal of windows and alerts: one JSON object per line, appended to path. NULL ends it.
void set_journal(const char *path);

// Every setting above back to its default: keys up, machine on, the display chosen again, the
// display's screen, no answers waiting, no journal.
void forget_settings();

// The record of the run: how many alerts it has shown, answered in person or not.
int32 alerts_shown();

// The record of the run: the last text that a shown text control labelled label showed, cut to
// capacity bytes with its terminator; "" when none has.
void last_text_shown(const char *label, char *text, size_t capacity);

} // namespace be_standin

#endif
