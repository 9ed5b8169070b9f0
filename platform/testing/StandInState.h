// State of the stand-in shared by libroot and libbe; neither the system nor its tests include it.
#ifndef _STAND_IN_STATE_H
#define _STAND_IN_STATE_H

#include <SupportDefs.h>

namespace be_standin
{

uint32 held_modifiers();

// Functions that reset() calls too, so that each kit can put its own controls back.
typedef void (*reset_hook)();
void add_reset_hook(reset_hook hook);

} // namespace be_standin

#endif
