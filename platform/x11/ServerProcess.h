// What the machine says of the process behind a local X server's socket: whether it is stopped.
#ifndef _SERVER_PROCESS_H
#define _SERVER_PROCESS_H

namespace be_standin
{

enum class ServerProcess {
	running,
	stopped, // by a signal or a debugger: it answers nobody until it is continued
	unknown, // not a local server, or its process cannot be seen from here
};

// The state of the process that listens at the socket DISPLAY names.
ServerProcess server_process();

// A socket connected to local display number, without waiting (a server whose queue of
// connections is full refuses it); -1 when none takes it.
int connect_local_display(int number);

} // namespace be_standin

#endif
