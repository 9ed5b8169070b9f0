// app_info: what the platform knows of a running application.
#ifndef _ROSTER_H
#define _ROSTER_H

#include <Entry.h>
#include <OS.h>

struct app_info {
	app_info();
	~app_info();

	thread_id thread;
	team_id team;
	port_id port;
	uint32 flags;
	entry_ref ref; // the running executable
	char signature[B_MIME_TYPE_LENGTH];
};

#endif
