// BAlert: answers from the script, BE_ALERT_ANSWERS, a person at the display or the terminal,
// else button 0.
#include <Alert.h>

#include "Display.h"
#include "DisplayAlert.h"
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

struct Choice {
	int32 index = 0;
	bool inPerson = false;
	std::string source;
	std::string note;
};

// Title and text as lines of the terminal, each after indent.
std::string indented(const std::string &text, const char *indent)
{
	std::string out = indent;
	for (char c : text) {
		out += c;
		if (c == '\n')
			out += indent;
	}
	while (!out.empty() && (out.back() == ' ' || out.back() == '\n'))
		out.pop_back();
	return out + "\n";
}

} // namespace

// What the display shows of it is part of its state.
struct BAlert::be_alert_private : be_standin::AlertLook {
	std::mutex lock;
	std::condition_variable answered;
	bool done = false;
	Choice choice;

	std::string buttonList() const
	{
		std::string out;
		for (size_t i = 0; i < buttons.size(); i++)
			out += (i > 0 ? "  [" : "[") + std::to_string(i) + "] " + buttons[i];
		return out;
	}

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

	void ask()
	{
		const std::string shown = indented(title, "  ") + indented(text, "  ");
		const int32 count = static_cast<int32>(buttons.size());
		be_standin::terminal_write("\nalert\n" + shown + "  " + buttonList() + "\n");
		std::string prompt = count > 1 ? "Choose a button, 0 to " + std::to_string(count - 1) + ": "
		                               : "Press 0 and Enter: ";
		for (;;) {
			be_standin::terminal_write(prompt);
			std::string line;
			if (!be_standin::terminal_read_line(line)) {
				if (be_standin::stop_signal() != 0) {
					answerAtStop();
					return;
				}
				choice.index = 0;
				choice.source = "the terminal";
				choice.note = "the input ended; taking 0";
				return;
			}
			const Scripted typed = parse(line);
			if (typed.number && typed.value >= 0 && (typed.value < count || count == 0)) {
				choice.index = static_cast<int32>(typed.value);
				choice.inPerson = true;
				return;
			}
		}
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
		if (source != NULL) {
			take(answer, source);
		} else if (be_standin::display_kind() == be_standin::kDisplayX11 &&
		           be_standin::ask_on_display(*this, choice.index)) {
			choice.inPerson = true;
		} else if (be_standin::stop_signal() != 0) {
			answerAtStop();
		} else if (be_standin::display_kind() != be_standin::kDisplayNone &&
		           be_standin::person_at_terminal()) {
			ask();
		} else {
			choice.index = 0;
			choice.source = "nobody to ask, the first button";
		}
		if (!choice.inPerson)
			report();
	}

	// A run asked to stop waits for nobody: the first button, at once.
	void answerAtStop()
	{
		choice.index = 0;
		choice.inPerson = false;
		choice.source = "the stop request, the first button";
		choice.note.clear();
	}

	// Nobody saw it: standard error keeps it, so that no failure passes unseen.
	void report() const
	{
		std::string out = "alert\n" + indented(title, "  ") + indented(text, "  ") + "  " +
		                  buttonList() + "\n  answer: " + std::to_string(choice.index);
		if (choice.index < static_cast<int32>(buttons.size()))
			out += " (" + buttons[choice.index] + ")";
		out += ", from " + choice.source + "\n";
		if (!choice.note.empty())
			out += "  note: " + choice.note + "\n";
		be_standin::terminal_write(out);
	}

	void journal() const
	{
		if (!be_standin::journal_active())
			return;
		std::string list = "[";
		for (size_t i = 0; i < buttons.size(); i++)
			list += (i > 0 ? "," : "") + be_standin::json_string(buttons[i].c_str());
		list += "]";
		be_standin::journal_write(be_standin::JsonLine("alert")
		                              .string("title", title.c_str())
		                              .string("text", text.c_str())
		                              .raw("buttons", list)
		                              .number("width", width)
		                              .number("type", type)
		                              .number("answer", choice.index));
	}

	// Go with a stop already asked: no window, no thread, the alert told and gone.
	static int32 goAtStop(BAlert *alert, be_alert_private *a)
	{
		a->answerAtStop();
		a->report();
		a->journal();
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
	a->journal();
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
