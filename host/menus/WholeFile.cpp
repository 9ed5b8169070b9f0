// Reading a file whole, and its atomic replacement: a new file beside it, renamed over it.
#include "WholeFile.h"

#include "MakeFolders.h"
#include "Paths.h"
#include "Report.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace host
{

bool readFile(const std::string &path, std::string *text)
{
	std::ifstream in(path, std::ios::binary);
	if (!in)
		return false;
	std::ostringstream buffer;
	// An empty file makes this insertion set failbit on buffer, not on in, so it still gives empty
	// text and true.
	buffer << in.rdbuf();
	*text = buffer.str();
	return !in.bad();
}

bool exists(const std::string &path)
{
	struct stat info;
	return ::lstat(path.c_str(), &info) == 0;
}

bool isLink(const std::string &path)
{
	struct stat info;
	return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

mode_t modeOf(const std::string &path, mode_t otherwise)
{
	// Follows links, unlike the two above, so a link yields its target's mode; the mask drops the
	// file type bits.
	struct stat info;
	return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : otherwise;
}

bool writeWhole(const std::string &given, const std::string &text, mode_t mode,
                std::vector<std::string> *made)
{
	std::string path = given;
	// rename would replace a link itself, so the temporary file and the rename both use the
	// resolved target.
	realPath(given, &path); // nothing there yet: the file is made where given says
	const std::string folder = folderOf(path);
	if (!makeFolders(folder, 0755, made)) {
		warn("cannot make the folder %s: %s", folder.c_str(), std::strerror(errno));
		return false;
	}
	// Being in the same folder keeps the rename within one file system; mkstemp fills in the X's
	// in place.
	std::string temporary = path + ".XXXXXX";
	const int fd = ::mkstemp(temporary.data());
	if (fd < 0) {
		warn("cannot write in %s: %s", folder.c_str(), std::strerror(errno));
		return false;
	}
	size_t done = 0;
	while (done < text.size()) {
		const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
		if (wrote < 0 && errno == EINTR)
			continue;
		// A write of 0 bytes sets no errno, and a stale 0 would pass for success below.
		if (wrote == 0)
			errno = ENOSPC;
		if (wrote <= 0)
			break;
		done += static_cast<size_t>(wrote);
	}
	int error = done == text.size() ? 0 : errno;
	// mkstemp creates the file with mode 0600; fchmod sets mode exactly, untouched by the umask.
	if (error == 0 && ::fchmod(fd, mode) != 0)
		error = errno;
	// The descriptor goes on every path, a failed write's too.
	if (::close(fd) != 0 && error == 0)
		error = errno;
	if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
		error = errno;
	if (error != 0) {
		warn("cannot write %s: %s", path.c_str(), std::strerror(error));
		::unlink(temporary.c_str());
		return false;
	}
	return true;
}

} // namespace host
