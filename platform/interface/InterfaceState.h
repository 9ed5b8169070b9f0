// Controls of the interface kit that reset() puts back, beyond those with headers of their own.
#ifndef _INTERFACE_STATE_H
#define _INTERFACE_STATE_H

namespace be_standin
{

void resetAnswers();
void resetScreen();

} // namespace be_standin

#endif
