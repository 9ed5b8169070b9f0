// Controls of the interface kit that reset() puts back, beyond those with headers of their own.
#ifndef _INTERFACE_STATE_H
#define _INTERFACE_STATE_H

namespace be_standin
{

void reset_answers();
void reset_screen();

} // namespace be_standin

#endif
