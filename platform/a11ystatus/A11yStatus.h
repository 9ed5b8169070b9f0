// What the session's bus says of accessibility, asked without X: a room of its own, which the X
// display's module asks before it loads the accessibility module.
#ifndef _A11Y_STATUS_H
#define _A11Y_STATUS_H

namespace be_standin
{

// 1 where the session's bus says accessibility is on, 0 where it says off, -1 where nobody
// answered within a second (no bus, no accessibility bus on it, or too slow); a question still
// open then ends on its thread by itself. Starts no bus.
int session_says_accessibility();

} // namespace be_standin

#endif
