// BAlert: answers from the script, BE_ALERT_ANSWERS, a person at the display or the terminal,
// else button 0.
#include <Alert.h>

#include "Display.h"
#include "InterfaceState.h"
#include "Journal.h"
#include "Terminal.h"

#include <LooperPrivate.h>
#include <PlatformTesting.h>
#include <StopRequest.h>

#include <condition_variable>
#include <deque>
#include <errno.h>
#include <mutex>
#include <stdlib.h>
#include <string>
#include <vector>

namespace
{

// One scripted answer as it was given, so that a wrong one can be named.
struct Scripted {
	std::string given;
	bool number = false;
	long value = 0;
};

struct Answers {
	std::mutex lock;
	std::deque<Scripted> pushed;
	bool environmentRead = false;
	std::deque<Scripted> environment;
};

Answers &answers()
{
	static Answers *instance = new Answers;
	return *instance;
}

Scripted parse(const std::string &text)
{
	Scripted answer;
	answer.given = text;
	const char *start = text.c_str();
	char *end = NULL;
	errno = 0;
	const long value = strtol(start, &end, 10);
	if (end != start && *end == '\0' && errno == 0) {
		answer.number = true;
		answer.value = value;
	}
	return answer;
}

// BE_ALERT_ANSWERS: comma-separated button indexes, read once and used in order.
void read_environment(Answers &a)
{
	a.environmentRead = true;
	const char *list = getenv("BE_ALERT_ANSWERS");
	if (list == NULL || list[0] == '\0')
		return;
	std::string item;
	for (const char *p = list;; p++) {
		if (*p == ',' || *p == '\0') {
			const size_t first = item.find_first_not_of(" \t");
			const size_t last = item.find_last_not_of(" \t");
			a.environment.push_back(
			    parse(first == std::string::npos ? "" : item.substr(first, last - first + 1)));
			item.clear();
			if (*p == '\0')
				break;
		} else {
			item += *p;
		}
	}
}

} // namespace

// What the display shows of it is part of its state.
struct BAlert::be_alert_private : be_standin::AlertLook {
	std::mutex lock;
	std::condition_variable answered;
	bool done = false;
	be_standin::AlertAnswer choice;

	// Keeps a scripted answer to the buttons there are.
	void take(const Scripted &answer, const char *source)
	{
		choice.source = source;
		const long count = static_cast<long>(buttons.size());
		if (answer.number && answer.value >= 0 && (answer.value < count || count == 0)) {
			choice.index = count == 0 ? 0 : static_cast<int32>(answer.value);
			return;
		}
		choice.index = 0;
		choice.note = "the answer \"" + answer.given + "\" is no button of this alert; taking 0";
	}

	void choose()
	{
		Scripted answer;
		const char *source = NULL;
		{
			Answers &a = answers();
			std::lock_guard<std::mutex> guard(a.lock);
			if (!a.environmentRead)
				read_environment(a);
			// A script of the test or the host first, then the environment's.
			std::deque<Scripted> &queue = !a.pushed.empty() ? a.pushed : a.environment;
			if (!queue.empty()) {
				answer = queue.front();
				queue.pop_front();
				source = &queue == &a.pushed ? "the scripted answers" : "BE_ALERT_ANSWERS";
			}
		}
		if (source != NULL)
			take(answer, source);
		else
			be_standin::display_backend().ask(*this, choice);
		if (!choice.inPerson)
			report();
	}

	// Nobody saw it: standard error keeps it, so that no failure passes unseen.
	void report() const
	{
		std::string out = "alert\n" + be_standin::indented_lines(title, "  ") +
		                  be_standin::indented_lines(text, "  ") + "  " +
		                  be_standin::button_list(buttons) +
		                  "\n  answer: " + std::to_string(choice.index);
		if (choice.index < static_cast<int32>(buttons.size()))
			out += " (" + buttons[choice.index] + ")";
		out += ", from " + choice.source + "\n";
		if (!choice.note.empty())
			out += "  note: " + choice.note + "\n";
		be_standin::terminal_write(out);
	}

	// Go with a stop already asked: a run asked to stop waits for nobody, so no window and no
	// thread; the first button at once, told and journaled as any other answer, and the alert gone.
	static int32 goAtStop(BAlert *alert, be_alert_private *a)
	{
		a->choice.index = 0;
		a->choice.inPerson = false;
		a->choice.source = "the stop request, the first button";
		a->choice.note.clear();
		a->report();
		be_standin::journal_alert(a->title.c_str(), a->text.c_str(), a->buttons, a->width, a->type,
		                          0, a->choice.source.c_str());
		delete alert;
		return 0;
	}
};

BAlert::BAlert(const char *title, const char *text, const char *button0, const char *button1,
               const char *button2, button_width width, alert_type type)
    : BWindow(BRect(0, 0, 310, 75), title, B_MODAL_WINDOW, B_NOT_CLOSABLE | B_NOT_RESIZABLE),
      fAlert(new be_alert_private)
{
	fAlert->title = title != NULL ? title : "";
	fAlert->text = text != NULL ? text : "";
	// The buttons are those given before the first one missing.
	const char *labels[3] = {button0, button1, button2};
	for (const char *label : labels) {
		if (label == NULL)
			break;
		fAlert->buttons.push_back(label);
	}
	fAlert->width = width;
	fAlert->type = type;
}

BAlert::~BAlert()
{
	delete fAlert;
}

int32 BAlert::Go()
{
	if (be_standin::stop_signal() != 0)
		return be_alert_private::goAtStop(this, fAlert);
	try {
		// A planned failure is no answer at all: the first button, as with nobody to ask.
		if (be_testing::enter("BAlert::Go")) {
			delete this;
			return 0;
		}
	} catch (...) {
		delete this;
		throw;
	}
	be_alert_private *a = fAlert;
	{
		// The alert's own thread asks; this one waits for the answer.
		be_looper_private *p = fPrivate;
		std::lock_guard<std::mutex> guard(p->mutex);
		p->task = [a] {
			a->choose();
			std::lock_guard<std::mutex> done(a->lock);
			a->done = true;
			a->answered.notify_all();
		};
	}
	const thread_id thread = Run();
	if (thread < 0) {
		std::function<void()> task = std::move(fPrivate->task);
		fPrivate->task = NULL;
		task();
	}
	{
		std::unique_lock<std::mutex> guard(a->lock);
		a->answered.wait(guard, [a] { return a->done; });
	}
	const int32 answer = a->choice.index;
	be_standin::journal_alert(a->title.c_str(), a->text.c_str(), a->buttons, a->width, a->type,
	                          answer, a->choice.source.c_str());
	if (thread >= 0) {
		Lock();
		Quit();
		wait_for_thread(thread, NULL);
	} else {
		delete this;
	}
	return answer;
}

void be_standin::reset_answers()
{
	Answers &a = answers();
	std::lock_guard<std::mutex> guard(a.lock);
	a.pushed.clear();
	a.environment.clear();
	a.environmentRead = true;
}

void be_testing::pushAnswer(int32 index)
{
	Answers &a = answers();
	std::lock_guard<std::mutex> guard(a.lock);
	a.pushed.push_back(parse(std::to_string(index)));
}
