// Controls of the stand-in platform for tests, in libbe_testing, which only test programs link or
// load; the system's own sources and the host never include it.
#ifndef _PLATFORM_TESTING_H
#define _PLATFORM_TESTING_H

#include <SupportDefs.h>
#include <time.h>

namespace be_testing
{

// Puts every control below back to its default: keys up, machine on, no failures planned,
// the real clock, no journal, no scripted answers, the X display's screen (else 1024x768), the
// display chosen again from BE_DISPLAY and DISPLAY, and no stop asked. The settings among them
// are those the host gives a run (RunSettings.h); these set them as the host does.
void reset();

// The modifier keys that modifiers() reports.
void setModifiers(uint32 keys);

// is_computer_on() reports 0 while on is false.
void setComputerOn(bool on);

// The nth creation (1-based, counted from this call) of className on the heap fails:
// new (std::nothrow) gives NULL, plain new throws std::bad_alloc. nth 0 cancels.
void failCreation(const char *className, int nth);
// A program started by itself with this library takes the same plans from
// BE_FAIL_CREATION="Class:N[,Class:N]".
// How many objects of className were created on the heap since the last reset.
int creations(const char *className);

// The nth call (1-based, counted from this call) of operation, named as
// "Class::Method" (for example "BMessage::FindRef"), throws std::runtime_error. nth 0 cancels.
void throwAt(const char *operation, int nth);
// The nth call (1-based, counted from this call) of operation fails with the platform's code
// for it instead of doing its work. nth 0 cancels.
void failAt(const char *operation, int nth);
// How many times operation was called since the last reset.
int calls(const char *operation);
// Each operation of the stand-in that a test can make throw or fail calls this first: it throws
// when a throw was planned for this call and returns true when a failure was.
bool enter(const char *operation);

// time() reports this instant from now on; a negative value gives back the real clock.
void setClock(time_t now);

// Threads made by spawn_thread that have not ended yet.
int liveThreads();

// Interface kit.
// The journal of windows and alerts: one JSON object per line, appended to path. NULL ends it.
void setJournal(const char *path);
// The next alert that nobody answers in person takes index; repeatable, used in order.
void pushAnswer(int32 index);
// The main screen's size: its frame is (0, 0, width - 1, height - 1).
void setScreen(int32 width, int32 height);
// The next control of className ("BTextControl" or "BStatusBar") that is created takes height
// instead of its font's; repeatable, used in order of creation.
void queueControlHeight(const char *className, float height);
// The size in points at which StringWidth measures (12 unless a test changes it).
void setFontSize(uint32 points);
// Where windows are shown: a kind of the table of displays by its name, as BE_DISPLAY names it;
// NULL lets BE_DISPLAY and DISPLAY decide again. A module's kind without its server ends the
// program with a message.
void setDisplay(const char *kind);

} // namespace be_testing

#endif
