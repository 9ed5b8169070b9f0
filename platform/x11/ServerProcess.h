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

} // namespace be_standin

#endif
