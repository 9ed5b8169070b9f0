// The install's prefix, walked one folder at a time through descriptors and never through a
// link, so that no entry of the manifest reaches outside it, and acting on nothing that another
// user can change.
#ifndef HOST_PREFIX_H
#define HOST_PREFIX_H

#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace host
{

// A descriptor, closed when the object goes.
class Descriptor
{
public:
	explicit Descriptor(int fd = -1) : fFd(fd) {}
	~Descriptor()
	{
		if (fFd >= 0)
			::close(fFd);
	}
	Descriptor(Descriptor &&other) noexcept : fFd(std::exchange(other.fFd, -1)) {}
	Descriptor &operator=(Descriptor &&other) noexcept
	{
		std::swap(fFd, other.fFd);
		return *this;
	}
	int get() const { return fFd; }

private:
	int fFd;
};

class Prefix
{
public:
	// Opens the prefix at path of the install that host belongs to; ends the host when it cannot,
	// or when another user can change it.
	Prefix(const std::string &host, const std::string &path);

	// The full path of inside, a path relative to the prefix.
	std::string pathOf(const std::string &inside) const;

	// The text of the install's manifest at inside, read through a descriptor that follows no
	// link and waits on no pipe; ends the host when it cannot be read.
	std::string readManifest(const std::string &inside) const;

	// Removes the file the install laid out at path, never what a link there leads to; false
	// when it is left (told).
	bool removeFile(const std::string &path) const;

	// Removes the folder the install made at path once it is empty; false when it could not be
	// told whether it is (told).
	bool removeFolder(const std::string &path) const;

	// Walks to every one of paths before anything is removed, so that a folder that another
	// user can change stops the uninstall with nothing done.
	void check(const std::vector<std::string> &paths) const;

private:
	enum Reach { kReached, kMissing, kLinked, kFailed };

	void cannotRemove(const std::string &path, int error) const;

	// Opens the folder that holds path, inside the prefix, into holder, and gives its last part
	// in leaf. kLinked: a part on the way is a link (why names it); kMissing: a part is gone;
	// kFailed: why says what stopped the walk. Each folder on the way must be one that only the
	// one who runs the uninstall, or root, can change.
	Reach holderOf(const std::string &path, Descriptor *holder, std::string *leaf,
	               std::string *why) const;

	std::string fHost;
	std::string fPath;
	Descriptor fFolder;
};

} // namespace host

#endif
