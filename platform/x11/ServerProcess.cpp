// The state of a local X server's process, from its socket's peer and the process's status.
#include "ServerProcess.h"

#include <xcb/xcb.h>

#include <fcntl.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

} // namespace

// Abstract first, as xcb does. The process that listens there is the socket's peer.
int be_standin::connect_local_display(int number)
{
	const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
	for (bool abstract : {true, false}) {
		struct sockaddr_un address = {};
		address.sun_family = AF_UNIX;
		const size_t offset = abstract ? 1 : 0;
		if (path.size() + offset >= sizeof address.sun_path)
			return -1;
		memcpy(address.sun_path + offset, path.data(), path.size());
		const socklen_t length = static_cast<socklen_t>(offsetof(struct sockaddr_un, sun_path) +
		                                                offset + path.size() + (abstract ? 0 : 1));
		// Never waiting: a stopped server whose queue of connections is full would hold it.
		const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
		if (fd < 0)
			return -1;
		if (connect(fd, reinterpret_cast<struct sockaddr *>(&address), length) == 0)
			return fd;
		close(fd);
	}
	return -1;
}

namespace
{

// The state letter of /proc/PID/stat, the field after the name in parentheses; 0 when unknown.
char process_state(pid_t pid)
{
	const std::string path = "/proc/" + std::to_string(pid) + "/stat";
	const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return 0;
	char text[512];
	const ssize_t got = read(fd, text, sizeof text - 1);
	close(fd);
	if (got <= 0)
		return 0;
	text[got] = '\0';
	const char *end = strrchr(text, ')');
	return end != NULL && end[1] == ' ' ? end[2] : 0;
}

} // namespace

be_standin::ServerProcess be_standin::server_process()
{
	char *host = NULL;
	int number = 0;
	if (!xcb_parse_display(NULL, &host, &number, NULL))
		return ServerProcess::unknown;
	const bool local = host[0] == '\0' || strcmp(host, "unix") == 0;
	free(host);
	if (!local)
		return ServerProcess::unknown;
	const int fd = connect_local_display(number);
	if (fd < 0)
		return ServerProcess::unknown;
	struct ucred peer = {};
	socklen_t size = sizeof peer;
	const bool known = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.pid > 0;
	close(fd);
	if (!known)
		return ServerProcess::unknown;
	switch (process_state(peer.pid)) {
	case 0:
		return ServerProcess::unknown;
	case 'T': // stopped by a signal
	case 't': // stopped by a debugger
		return ServerProcess::stopped;
	default:
		return ServerProcess::running;
	}
}
