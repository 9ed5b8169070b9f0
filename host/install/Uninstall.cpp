// The uninstall: the install keeps under its prefix the list of what it laid out and of the
// folders it made, so that neither the build folder nor its manifest is needed to take it out.
#include "Uninstall.h"

#include "InstallLayout.h"
#include "Integration.h"
#include "Paths.h"
#include "Report.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace host
{

namespace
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

struct Manifest {
	std::vector<std::string> files;   // relative to the prefix
	std::vector<std::string> folders; // that the install made, relative to the prefix
};

// Whether anything but a folder lies at path; a link is taken as itself, not followed.
bool isNonFolder(const std::string &path)
{
	struct stat info;
	return ::lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// A path that stays inside the prefix: relative, and no part of it empty, "." or "..".
bool staysInside(const std::string &path)
{
	if (path.empty() || path[0] == '/')
		return false;
	size_t begin = 0;
	while (begin <= path.size()) {
		size_t end = path.find('/', begin);
		if (end == std::string::npos)
			end = path.size();
		const std::string part = path.substr(begin, end - begin);
		if (part.empty() || part == "." || part == "..")
			return false;
		begin = end + 1;
	}
	return true;
}

std::string userName(uid_t uid)
{
	const passwd *user = ::getpwuid(uid);
	return user != nullptr ? user->pw_name : std::to_string(uid);
}

// Whether a user other than the one who runs the uninstall, or root, belongs to the group: a
// member it lists, or a user whose own group it is.
bool groupHoldsAnother(gid_t gid)
{
	const uid_t me = ::geteuid();
	const auto another = [me](uid_t uid) { return uid != me && uid != 0; };
	if (const group *found = ::getgrgid(gid))
		for (char **member = found->gr_mem; *member != nullptr; member++) {
			const passwd *user = ::getpwnam(*member);
			if (user == nullptr || another(user->pw_uid))
				return true;
		}
	bool held = false;
	::setpwent();
	while (const passwd *user = ::getpwent())
		if (user->pw_gid == gid && another(user->pw_uid)) {
			held = true;
			break;
		}
	::endpwent();
	return held;
}

// Who, besides the one who runs the uninstall and root, can write what info describes; empty
// when nobody else can. Its owner can always give itself the right to.
std::string otherWriters(const struct stat &info)
{
	if (info.st_uid != ::geteuid() && info.st_uid != 0)
		return "its owner " + userName(info.st_uid);
	if (info.st_mode & S_IWOTH)
		return "every user";
	if ((info.st_mode & S_IWGRP) && groupHoldsAnother(info.st_gid)) {
		const group *found = ::getgrgid(info.st_gid);
		return "the group " +
		       (found != nullptr ? std::string(found->gr_name) : std::to_string(info.st_gid));
	}
	return "";
}

// What another user may change could lead the uninstall to remove what the install never laid
// out, so the uninstall acts on nothing another user can change.
void refuseOtherWriters(const std::string &host, const std::string &path, const struct stat &info)
{
	const std::string writers = otherWriters(info);
	const std::string allowed = ::geteuid() == 0 ? "root" : userName(::geteuid()) + " or root";
	if (!writers.empty())
		die(1,
		    "cannot uninstall %s: %s can be changed by %s, not only by %s, so it may no longer "
		    "lead to what the install laid out",
		    host.c_str(), path.c_str(), writers.c_str(), allowed.c_str());
}

// The install's prefix, walked one folder at a time through descriptors and never through a
// link, so that no entry of the manifest reaches outside it.
class Prefix
{
public:
	Prefix(const std::string &host, const std::string &path) : fHost(host), fPath(path)
	{
		fFolder = Descriptor(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
		struct stat info;
		if (fFolder.get() < 0 || ::fstat(fFolder.get(), &info) != 0)
			die(1, "cannot uninstall %s: cannot open its prefix %s: %s", host.c_str(), path.c_str(),
			    std::strerror(errno));
		refuseOtherWriters(host, path, info);
	}

	std::string pathOf(const std::string &inside) const
	{
		return fPath == "/" ? "/" + inside : fPath + "/" + inside;
	}

	enum Reach { kReached, kMissing, kLinked, kFailed };

	void cannotRemove(const std::string &path, int error) const
	{
		warn("cannot remove %s: %s", pathOf(path).c_str(), std::strerror(error));
	}

	// Opens the folder that holds path, inside the prefix, into holder, and gives its last part
	// in leaf. kLinked: a part on the way is a link (why names it); kMissing: a part is gone;
	// kFailed: why says what stopped the walk. Each folder on the way must be one that only the
	// one who runs the uninstall, or root, can change.
	Reach holderOf(const std::string &path, Descriptor *holder, std::string *leaf,
	               std::string *why) const
	{
		Descriptor folder(::fcntl(fFolder.get(), F_DUPFD_CLOEXEC, 0));
		size_t begin = 0;
		for (size_t slash = path.find('/'); slash != std::string::npos;
		     begin = slash + 1, slash = path.find('/', begin)) {
			const std::string part = path.substr(begin, slash - begin);
			const std::string walked = pathOf(path.substr(0, slash));
			struct stat info;
			if (::fstatat(folder.get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
				const int error = errno;
				*why = walked + ": " + std::strerror(error);
				return error == ENOENT ? kMissing : kFailed;
			}
			if (S_ISLNK(info.st_mode)) {
				*why = walked + " is a link, where the install made a folder";
				return kLinked;
			}
			Descriptor next(::openat(folder.get(), part.c_str(),
			                         O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
			if (next.get() < 0 || ::fstat(next.get(), &info) != 0) {
				const int error = errno;
				*why = walked + ": " + std::strerror(error);
				return kFailed;
			}
			refuseOtherWriters(fHost, walked, info);
			folder = std::move(next);
		}
		*holder = std::move(folder);
		*leaf = path.substr(begin);
		return kReached;
	}

	// The manifest, read through a descriptor that follows no link and waits on no pipe.
	Manifest readManifest() const
	{
		const std::string path = pathOf(kInstallManifest);
		Descriptor holder;
		std::string leaf, why;
		Reach reach = holderOf(kInstallManifest, &holder, &leaf, &why);
		if (reach == kLinked || reach == kFailed)
			die(1, "cannot uninstall %s: cannot read the install's manifest: %s", fHost.c_str(),
			    why.c_str());
		// Only a regular file is opened: a pipe would wait for a writer, a device may act.
		struct stat info;
		if (reach == kReached &&
		    ::fstatat(holder.get(), leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
			reach = errno == ENOENT ? kMissing : kFailed;
		if (reach == kMissing)
			die(1,
			    "cannot uninstall %s: there is no install manifest %s, so it was not laid out by "
			    "cmake --install (or its manifest has gone)",
			    fHost.c_str(), path.c_str());
		if (reach != kReached)
			die(1, "cannot read the install's manifest %s: %s", path.c_str(), std::strerror(errno));
		const Descriptor in(S_ISREG(info.st_mode) ? ::openat(holder.get(), leaf.c_str(),
		                                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK |
		                                                         O_NOCTTY | O_CLOEXEC)
		                                          : -1);
		if (in.get() >= 0 && ::fstat(in.get(), &info) != 0)
			die(1, "cannot read the install's manifest %s: %s", path.c_str(), std::strerror(errno));
		if (S_ISLNK(info.st_mode))
			die(1, "cannot uninstall %s: the manifest %s is a link, which no install lays out",
			    fHost.c_str(), path.c_str());
		if (!S_ISREG(info.st_mode))
			die(1, "cannot uninstall %s: the manifest %s is not a regular file", fHost.c_str(),
			    path.c_str());
		if (in.get() < 0)
			die(1, "cannot read the install's manifest %s: %s", path.c_str(), std::strerror(errno));
		refuseOtherWriters(fHost, path, info);

		std::string text;
		char buffer[8192];
		ssize_t got = 0;
		while ((got = ::read(in.get(), buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
			if (got > 0)
				text.append(buffer, static_cast<size_t>(got));
		if (got < 0)
			die(1, "cannot read the install's manifest %s: %s", path.c_str(), std::strerror(errno));
		return parse(text, path);
	}

	// Removes the file the install laid out at path, never what a link there leads to; false
	// when it is left (told).
	bool removeFile(const std::string &path) const
	{
		Descriptor holder;
		std::string leaf, why;
		const Reach reach = holderOf(path, &holder, &leaf, &why);
		if (reach == kMissing)
			return true;
		if (reach != kReached) {
			warn("leaves %s: %s", pathOf(path).c_str(), why.c_str());
			return false;
		}
		struct stat info;
		if (::fstatat(holder.get(), leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
			if (errno == ENOENT)
				return true;
			cannotRemove(path, errno);
			return false;
		}
		if (S_ISLNK(info.st_mode) || S_ISDIR(info.st_mode)) {
			warn("leaves %s: it is a %s, where the install laid out a file", pathOf(path).c_str(),
			     S_ISLNK(info.st_mode) ? "link" : "folder");
			return false;
		}
		if (::unlinkat(holder.get(), leaf.c_str(), 0) != 0) {
			cannotRemove(path, errno);
			return false;
		}
		std::printf("removed %s\n", pathOf(path).c_str());
		return true;
	}

	// Removes the folder the install made at path once it is empty; false when it could not be
	// told whether it is (told).
	bool removeFolder(const std::string &path) const
	{
		Descriptor holder;
		std::string leaf, why;
		const Reach reach = holderOf(path, &holder, &leaf, &why);
		if (reach == kMissing)
			return true;
		if (reach == kLinked) {
			std::printf("keeps %s: %s\n", pathOf(path).c_str(), why.c_str());
			return true;
		}
		if (reach == kFailed) {
			warn("cannot remove %s: %s", pathOf(path).c_str(), why.c_str());
			return false;
		}
		struct stat info;
		if (::fstatat(holder.get(), leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
		    !S_ISDIR(info.st_mode)) {
			std::printf("keeps %s: it is a %s, where the install made a folder\n",
			            pathOf(path).c_str(), S_ISLNK(info.st_mode) ? "link" : "file");
			return true;
		}
		if (::unlinkat(holder.get(), leaf.c_str(), AT_REMOVEDIR) == 0)
			std::printf("removed %s\n", pathOf(path).c_str());
		else if (errno == ENOTEMPTY || errno == EEXIST)
			std::printf("keeps %s: it holds what the install did not lay out\n",
			            pathOf(path).c_str());
		else if (errno != ENOENT) {
			cannotRemove(path, errno);
			return false;
		}
		return true;
	}

	// Walks to every entry of the manifest before anything is removed, so that a folder that
	// another user can change stops the uninstall with nothing done.
	void check(const Manifest &manifest) const
	{
		for (const std::vector<std::string> *paths : {&manifest.files, &manifest.folders})
			for (const std::string &path : *paths) {
				Descriptor holder;
				std::string leaf, why;
				holderOf(path, &holder, &leaf, &why);
			}
	}

private:
	// The manifest's lines: "file PATH" and "folder PATH", "#" for a comment.
	static Manifest parse(const std::string &text, const std::string &path)
	{
		Manifest manifest;
		std::istringstream in(text);
		int number = 0;
		for (std::string line; std::getline(in, line);) {
			number++;
			if (line.empty() || line[0] == '#')
				continue;
			const size_t space = line.find(' ');
			const std::string kind = line.substr(0, space);
			const std::string entry = space == std::string::npos ? "" : line.substr(space + 1);
			if ((kind != "file" && kind != "folder") || !staysInside(entry))
				die(1,
				    "cannot uninstall: line %d of the manifest %s is not \"file PATH\" nor "
				    "\"folder PATH\" with a PATH inside the install",
				    number, path.c_str());
			(kind == "file" ? manifest.files : manifest.folders).push_back(entry);
		}
		return manifest;
	}

	std::string fHost;
	std::string fPath;
	Descriptor fFolder;
};

size_t depth(const std::string &path)
{
	return static_cast<size_t>(std::count(path.begin(), path.end(), '/'));
}

} // namespace

bool uninstall(const std::string &host)
{
	const std::string bin = folderOf(host);
	if (isNonFolder(bin + "/CMakeCache.txt"))
		die(1,
		    "cannot uninstall %s: it belongs to the build folder %s, which is no install; remove "
		    "that folder to take it out",
		    host.c_str(), bin.c_str());
	const Prefix prefix(host, folderOf(bin));
	const std::string packaged = prefix.pathOf(kPackagedMarker);
	if (isNonFolder(packaged))
		die(1,
		    "cannot uninstall %s: it belongs to a package (%s says so); remove it with the "
		    "package manager, as in: apt remove packlet",
		    host.c_str(), packaged.c_str());
	const Manifest manifest = prefix.readManifest();
	const std::string manifestPath = prefix.pathOf(kInstallManifest);
	if (std::find(manifest.files.begin(), manifest.files.end(), kOwnPlace) == manifest.files.end())
		die(1, "cannot uninstall %s: the manifest %s does not name it", host.c_str(),
		    manifestPath.c_str());
	prefix.check(manifest);

	// Menus that start a host which is gone would fail at every click.
	bool starts = false;
	if (!startsUserMenus(host, &starts))
		return false;
	bool done = !starts || unintegrate();

	// The host, the libraries beside the manifest that it runs with, and the manifest go last,
	// and only once all else has gone: what is left can be taken out by running it again.
	const std::string own = folderOf(kInstallManifest);
	const auto runsTheHost = [&own](const std::string &file) {
		return file == kOwnPlace || folderOf(file) == own;
	};
	for (const std::string &file : manifest.files)
		if (!runsTheHost(file) && !prefix.removeFile(file))
			done = false;
	if (!done) {
		warn("keeps %s, its libraries and %s, so that --uninstall can be run again", host.c_str(),
		     manifestPath.c_str());
		return false;
	}
	for (const std::string &file : manifest.files)
		if (runsTheHost(file) && file != kInstallManifest && !prefix.removeFile(file))
			done = false;
	if (!done || !prefix.removeFile(kInstallManifest)) {
		warn("keeps %s, so that --uninstall can be run again", manifestPath.c_str());
		return false;
	}

	std::vector<std::string> folders = manifest.folders;
	std::stable_sort(
	    folders.begin(), folders.end(),
	    [](const std::string &a, const std::string &b) { return depth(a) > depth(b); });
	for (const std::string &folder : folders)
		if (!prefix.removeFolder(folder))
			done = false;
	return done;
}

} // namespace host
