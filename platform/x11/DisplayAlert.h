// An alert as a window of the X display, answered by a click on a button or by Return.
#ifndef _DISPLAY_ALERT_H
#define _DISPLAY_ALERT_H

#include "Backend.h"

namespace be_standin
{

// Shows the alert through a connection of the calling thread's own and waits for the answer:
// the index of the button clicked, the last one for Return. False, with why nobody answered, when
// the display cannot be reached, the alert's window or connection is gone before an answer, or a
// stop is asked for.
bool ask_on_display(const AlertLook &alert, int32 &answer, std::string &why);

} // namespace be_standin

#endif
