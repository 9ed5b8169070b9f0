// The kinds of display that windows can go to, one row each: a display built into the kit, or a
// module of its own that the kit loads from beside itself only when windows go there.
#ifndef _DISPLAY_KINDS_H
#define _DISPLAY_KINDS_H

#include "Backend.h"

#include <stddef.h>
#include <string>

namespace be_standin
{

struct DisplayKind {
	// As BE_DISPLAY and the host's --display name it.
	const char *name;
	// A display built into the kit: its backend; NULL for a module's.
	DisplayBackend &(*builtIn)();
	// A module's: its file beside libbe, its one entry (a BackendEntry), and the environment
	// variable that names its server, without which it is not tried by itself.
	const char *module;
	const char *entry;
	const char *server;
	// What is said, once, when the module cannot be loaded; and, before the program ends, when
	// the display was asked for and no server answers (followed by the variable and its value).
	const char *missing;
	const char *unanswered;
	// What the host's help says of it among the displays tried when none is asked for.
	const char *byDefault;
};

// In the order they are tried when none is asked for: the first module whose server is named
// and answers, else the first display built in.
extern const DisplayKind kDisplayKinds[];
extern const size_t kDisplayKindCount;

// The row named name (as BE_DISPLAY and --display name it), or NULL.
const DisplayKind *display_kind_named(const char *name);

// The kinds' names in the table's order, as messages list them: "x11, terminal" then last and
// "none".
std::string display_kind_list(const char *last);

} // namespace be_standin

#endif
