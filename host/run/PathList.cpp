// Reading --files-from's list in blocks, so that a million paths cost no more than their text.
#include "PathList.h"

#include "Report.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace host
{

namespace
{

// Closes what it opened, whatever way the reading ends.
struct Source {
	int fd;
	bool own;
	~Source()
	{
		if (own)
			::close(fd);
	}
};

} // namespace

void readPathList(const std::string &source, bool nulEnded, std::vector<std::string> *paths)
{
	const bool standardInput = source == "-";
	const char *named = standardInput ? "the standard input" : source.c_str();
	// O_NONBLOCK is not asked: a pipe (find … -print0 | …, or <(find …)) is what the list is
	// meant to come through, and its writer is waited for.
	const Source in{standardInput ? 0 : ::open(source.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC),
	                !standardInput};
	if (in.fd < 0)
		die(1, "cannot read the paths from %s: %s", source.c_str(), std::strerror(errno));

	const char end = nulEnded ? '\0' : '\n';
	const char *unit = nulEnded ? "path" : "line";
	size_t number = 0; // of the path being read
	std::string path;
	bool pending = false; // a path has begun that its end has not closed yet
	const auto close = [&]() {
		number++;
		if (path.empty())
			usageError("%s %zu of %s is empty", unit, number, named);
		paths->push_back(path);
		path.clear();
		pending = false;
	};
	char block[65536];
	for (;;) {
		const ssize_t got = ::read(in.fd, block, sizeof block);
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0)
			die(1, "cannot read the paths from %s: %s", named, std::strerror(errno));
		if (got == 0)
			break;
		for (const char *p = block, *stop = block + got; p < stop;) {
			const char *found = static_cast<const char *>(std::memchr(p, end, stop - p));
			const char *until = found != nullptr ? found : stop;
			if (!nulEnded && std::memchr(p, '\0', until - p) != nullptr)
				usageError("line %zu of %s holds a NUL byte (for paths ended by NUL, give --null)",
				           number + 1, named);
			path.append(p, until);
			pending = true;
			if (found == nullptr)
				break;
			close();
			p = found + 1;
		}
	}
	if (pending)
		close();
}

} // namespace host
