// BAlert: answers from the host's script, a test's, a person at the display or the terminal,
// else button 0.
#include <Alert.h>

#include "AlertLayout.h"
#include "Display.h"
#include "InterfaceState.h"
#include "Journal.h"
#include "Terminal.h"

#include <Decimal.h>
#include <LooperPrivate.h>
#include <StandInState.h>
#include <StopRequest.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <memory>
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
	// While a person is asked: the alert laid out in the display's font, and its window there,
	// both on the alert's own thread.
	be_standin::AlertLayout layout;
	std::unique_ptr<be_standin::WindowPort> port;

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

	// Runs on the alert's thread: a scripted answer at once, else the display asks a person,
	// and the alert's loop waits for the answer; with nobody to ask, the first button.
	void choose(be_looper_private *p)
	{
		Scripted answer;
		std::string source;
		int32 pushed = 0;
		if (be_standin::take_pushed_answer(pushed)) {
			answer = parse(std::to_string(pushed));
			source = "the scripted answers";
		}
		// The host's script first, then a test's.
		const be_standin::TestHooks *hooks = be_standin::test_hooks();
		std::string given;
		if (source.empty() && hooks != NULL && hooks->nextAnswer != NULL &&
		    hooks->nextAnswer(given, source))
			answer = parse(given);
		if (!source.empty()) {
			take(answer, source);
			finish(p);
			return;
		}
		be_standin::DisplayBackend &display = be_standin::display_backend();
		int32 screenWidth = 0;
		int32 screenHeight = 0;
		if (!display.screenSize(screenWidth, screenHeight))
			screenWidth = screenHeight = 0;
		layout = be_standin::lay_out_alert(display, *this, static_cast<float>(screenWidth),
		                                   static_cast<float>(screenHeight));
		port.reset(display.openAlert(look_on(display), *this, layout, choice));
		if (!port) {
			finish(p);
			return;
		}
		paint();
		{
			// The loop sleeps on what the display says, on a stop, and on the time of a probe.
			std::lock_guard<std::mutex> guard(p->mutex);
			if (port->descriptor() >= 0)
				p->watch(port->descriptor(), [this, p] { heard(p); });
			if (port->readerDescriptor() >= 0)
				p->watch(port->readerDescriptor(), [this, p] { heard(p); });
			if (be_standin::stop_descriptor() >= 0)
				p->watch(be_standin::stop_descriptor(), [this, p] { end(p, true); });
			if (port->probeInterval() > 0) {
				p->timer = [this, p] { probe(p); };
				p->runTimerAt(system_time() + port->probeInterval());
			}
		}
		recheck(p);
	}

	// Centred across the screen, in its upper third, as the platform puts its alerts.
	be_standin::WindowLook look_on(be_standin::DisplayBackend &display) const
	{
		int32 screenWidth = 0;
		int32 screenHeight = 0;
		display.screenSize(screenWidth, screenHeight);
		const float w = static_cast<float>(static_cast<int>(layout.width));
		const float h = static_cast<float>(static_cast<int>(layout.height));
		const float x = static_cast<float>(std::max(0, (screenWidth - static_cast<int>(w)) / 2));
		const float y = static_cast<float>(std::max(0, (screenHeight - static_cast<int>(h)) / 3));
		be_standin::WindowLook look;
		look.title = title;
		look.frame = BRect(x, y, x + w - 1, y + h - 1);
		look.minWidth = look.maxWidth = w - 1;
		look.minHeight = look.maxHeight = h - 1;
		look.flags = B_NOT_CLOSABLE | B_NOT_RESIZABLE | B_NOT_ZOOMABLE;
		look.dialog = true;
		look.activations = 0;
		return look;
	}

	void paint()
	{
		port->paint([this](be_standin::Surface &surface) {
			be_standin::draw_alert(surface, *this, layout, port->focusedButton());
		});
	}

	// The display had something to say: an exposure, a click or a key, or that it is gone.
	void heard(be_looper_private *p)
	{
		do {
			if (port->takeEvents().exposed)
				paint();
			int32 index = 0;
			if (port->answered(index)) {
				choice.index = index;
				choice.inPerson = true;
				choice.source = port->answerSource();
				finish(p);
				return;
			}
			if (port->gone()) {
				end(p, false);
				return;
			}
		} while (port->pending());
	}

	// A display that stopped reading says nothing: the alert asks it now and then.
	void probe(be_looper_private *p)
	{
		port->probe();
		{
			std::lock_guard<std::mutex> guard(p->mutex);
			p->runTimerAt(system_time() + port->probeInterval());
		}
		recheck(p);
	}

	// Drawing or a probe may have read what the display said, which wakes no descriptor, or
	// learnt that the window is gone.
	void recheck(be_looper_private *p)
	{
		if (port->pending())
			heard(p);
		else if (port->gone())
			end(p, false);
	}

	// No answer from a person: the first button, and why.
	void end(be_looper_private *p, bool stopped)
	{
		choice.index = 0;
		choice.inPerson = false;
		port->unanswered(choice, stopped);
		finish(p);
	}

	// The answer is in: the loop watches nothing more for it, and Go takes it.
	void finish(be_looper_private *p)
	{
		if (port) {
			std::lock_guard<std::mutex> guard(p->mutex);
			p->unwatch(port->descriptor());
			p->unwatch(port->readerDescriptor());
			p->unwatch(be_standin::stop_descriptor());
			p->timer = NULL;
			p->timerAt = be_looper_private::kNever;
		}
		port.reset();
		if (!choice.inPerson)
			report();
		std::lock_guard<std::mutex> guard(lock);
		done = true;
		answered.notify_all();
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
	be_standin::count_alert();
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
		// The alert's own thread asks, and its loop waits for the answer; this one waits for it.
		be_looper_private *p = fPrivate;
		std::lock_guard<std::mutex> guard(p->mutex);
		p->task = [a, p] { a->choose(p); };
	}
	const thread_id thread = Run();
	if (thread < 0) {
		// No thread to wait on: nobody is asked.
		fPrivate->task = NULL;
		a->choice.note = "no thread could be made to ask";
		a->finish(fPrivate);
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
