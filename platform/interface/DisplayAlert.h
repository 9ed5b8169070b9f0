// An alert as a window of the X display, answered by a click on a button or by Return.
#ifndef _DISPLAY_ALERT_H
#define _DISPLAY_ALERT_H

#include <SupportDefs.h>

#include <string>
#include <vector>

namespace be_standin
{

struct AlertLook {
	std::string title;
	std::string text;
	std::vector<std::string> buttons;
	int32 width; // a button_width
	int32 type;  // an alert_type
};

// Shows the alert through a connection of the calling thread's own and waits for the answer:
// the index of the button clicked, the last one for Return. False, with a word on standard error,
// when the display cannot be reached; false too when a stop is asked meanwhile.
bool ask_on_display(const AlertLook &alert, int32 &answer);

} // namespace be_standin

#endif
