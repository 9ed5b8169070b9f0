// What the interface kit keeps of a run's settings, beyond the parts with headers of their own.
#ifndef _INTERFACE_STATE_H
#define _INTERFACE_STATE_H

namespace be_standin
{

// No answer of the host's or a test's script waits any more.
void clear_answers();

} // namespace be_standin

#endif
