// The run's settings and its record in one place: the host sets them from its command line, the
// tests' library from its controls, and the kits read them here. The display and the journal,
// which each hold a device of their own, are handed their setting; the power state lies in
// libroot, whose is_computer_on reports it.
#include <RunSettings.h>

#include "Display.h"
#include "InterfaceState.h"
#include "Journal.h"

#include <StandInState.h>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <stdio.h>
#include <string>

namespace
{

struct Record {
	std::mutex lock;
	bool screenFixed = false; // sized by the host or a test
	int32 screenWidth = 1024;
	int32 screenHeight = 768;
	std::deque<int32> answers; // the host's script, in order
	int32 shown = 0;           // alerts that went to be answered
	// What each label's text control last showed, for the host's account of a stopped run.
	std::map<std::string, std::string> textsShown;
};

Record &record()
{
	static Record *instance = new Record;
	return *instance;
}

std::atomic<uint32> gHeldKeys{0};

} // namespace

void be_standin::set_held_modifiers(uint32 keys)
{
	gHeldKeys.store(keys);
}

uint32 be_standin::held_modifiers()
{
	return gHeldKeys.load();
}

void be_standin::set_computer_on(bool on)
{
	set_power_on(on);
}

void be_standin::set_display(const char *kind)
{
	request_display(kind);
}

void be_standin::set_screen(int32 width, int32 height)
{
	Record &r = record();
	std::lock_guard<std::mutex> guard(r.lock);
	r.screenFixed = width > 0 && height > 0;
	r.screenWidth = r.screenFixed ? width : 1024;
	r.screenHeight = r.screenFixed ? height : 768;
}

bool be_standin::fixed_screen(int32 &width, int32 &height)
{
	Record &r = record();
	std::lock_guard<std::mutex> guard(r.lock);
	width = r.screenWidth;
	height = r.screenHeight;
	return r.screenFixed;
}

void be_standin::push_answer(int32 index)
{
	Record &r = record();
	std::lock_guard<std::mutex> guard(r.lock);
	r.answers.push_back(index);
}

bool be_standin::take_pushed_answer(int32 &index)
{
	Record &r = record();
	std::lock_guard<std::mutex> guard(r.lock);
	if (r.answers.empty())
		return false;
	index = r.answers.front();
	r.answers.pop_front();
	return true;
}

void be_standin::set_journal(const char *path)
{
	open_journal_at(path);
}

void be_standin::forget_settings()
{
	{
		Record &r = record();
		std::lock_guard<std::mutex> guard(r.lock);
		r.answers.clear();
	}
	set_held_modifiers(0);
	set_computer_on(true);
	set_display(NULL);
	set_screen(0, 0);
	set_journal(NULL);
}

void be_standin::count_alert()
{
	Record &r = record();
	std::lock_guard<std::mutex> guard(r.lock);
	r.shown++;
}

int32 be_standin::alerts_shown()
{
	Record &r = record();
	std::lock_guard<std::mutex> guard(r.lock);
	return r.shown;
}

void be_standin::note_text_shown(const char *label, const char *text)
{
	Record &r = record();
	std::lock_guard<std::mutex> guard(r.lock);
	r.textsShown[label != NULL ? label : ""] = text;
}

void be_standin::last_text_shown(const char *label, char *text, size_t capacity)
{
	if (capacity == 0)
		return;
	Record &r = record();
	std::lock_guard<std::mutex> guard(r.lock);
	const auto found = r.textsShown.find(label != NULL ? label : "");
	snprintf(text, capacity, "%s", found != r.textsShown.end() ? found->second.c_str() : "");
}
