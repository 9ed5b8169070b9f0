// BAlert: answers from the host's script, a test's, a person at the display or the terminal,
// else button 0.
#include <Alert.h>

#include "Display.h"
#include "InterfaceState.h"
#include "Journal.h"
#include "Terminal.h"

#include <Decimal.h>
#include <LooperPrivate.h>
#include <RunSettings.h>
#include <StandInState.h>
#include <StopRequest.h>

#include <climits>
#include <condition_variable>
#include <deque>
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
	int32 shown = 0; // alerts that went to be answered, for the record of the run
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
	long value = 0;
	if (be_standin::read_decimal(text.c_str(), LONG_MIN, LONG_MAX, value)) {
		answer.number = true;
		answer.value = value;
	}
	return answer;
}

} // namespace

// What the display shows of it is part of its state.
struct BAlert::be_alert_private : be_standin::AlertLook {
	std::mutex lock;
	std::condition_variable answered;
	bool done = false;
	be_standin::AlertAnswer choice;

	// Keeps a scripted answer to the buttons there are.
	void take(const Scripted &answer, const std::string &source)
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
		std::string source;
		{
			Answers &a = answers();
			std::lock_guard<std::mutex> guard(a.lock);
			if (!a.pushed.empty()) {
				answer = a.pushed.front();
				a.pushed.pop_front();
				source = "the scripted answers";
			}
		}
		// The host's script first, then a test's.
		const be_standin::TestHooks *hooks = be_standin::test_hooks();
		std::string given;
		if (source.empty() && hooks != NULL && hooks->nextAnswer != NULL &&
		    hooks->nextAnswer(given, source))
			answer = parse(given);
		if (!source.empty())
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
		                          0);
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
	{
		Answers &record = answers();
		std::lock_guard<std::mutex> guard(record.lock);
		record.shown++;
	}
	try {
		// A planned failure is no answer at all: the first button, as with nobody to ask.
		if (be_standin::planned_failure("BAlert::Go")) {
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
	                          answer);
	if (thread >= 0) {
		Lock();
		Quit();
		wait_for_thread(thread, NULL);
	} else {
		delete this;
	}
	return answer;
}

void be_standin::push_answer(int32 index)
{
	Answers &a = answers();
	std::lock_guard<std::mutex> guard(a.lock);
	a.pushed.push_back(parse(std::to_string(index)));
}

void be_standin::clear_answers()
{
	Answers &a = answers();
	std::lock_guard<std::mutex> guard(a.lock);
	a.pushed.clear();
}

int32 be_standin::alerts_shown()
{
	Answers &a = answers();
	std::lock_guard<std::mutex> guard(a.lock);
	return a.shown;
}
