// The walk of the install's prefix through descriptors, and who besides the one who runs the
// uninstall can change what it meets.
#include "Prefix.h"

#include "Paths.h"
#include "Report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace host
{

namespace
{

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

// Whoever can change a folder that holds the prefix, or one above it, could rename the prefix
// away and put another in its place. The sticky bit keeps others from renaming what they do not
// own, as in /tmp.
void refuseChangeableParents(const std::string &host, const std::string &prefix)
{
	for (std::string up = prefix; up != "/";) {
		up = folderOf(up);
		struct stat info;
		if (::stat(up.c_str(), &info) != 0)
			die(1, "cannot uninstall %s: cannot look at %s: %s", host.c_str(), up.c_str(),
			    std::strerror(errno));
		if (info.st_mode & S_ISVTX)
			info.st_mode &= ~(S_IWGRP | S_IWOTH);
		refuseOtherWriters(host, up, info);
	}
}

} // namespace

Prefix::Prefix(const std::string &host, const std::string &path) : fHost(host), fPath(path)
{
	fFolder = Descriptor(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
	struct stat info;
	if (fFolder.get() < 0 || ::fstat(fFolder.get(), &info) != 0)
		die(1, "cannot uninstall %s: cannot open its prefix %s: %s", host.c_str(), path.c_str(),
		    std::strerror(errno));
	refuseOtherWriters(host, path, info);
	refuseChangeableParents(host, path);
}

std::string Prefix::pathOf(const std::string &inside) const
{
	return fPath == "/" ? "/" + inside : fPath + "/" + inside;
}

void Prefix::cannotRemove(const std::string &path, int error) const
{
	warn("cannot remove %s: %s", pathOf(path).c_str(), std::strerror(error));
}

Prefix::Reach Prefix::holderOf(const std::string &path, Descriptor *holder, std::string *leaf,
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
		Descriptor next(
		    ::openat(folder.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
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

std::string Prefix::readManifest(const std::string &inside) const
{
	const std::string path = pathOf(inside);
	Descriptor holder;
	std::string leaf, why;
	Reach reach = holderOf(inside, &holder, &leaf, &why);
	if (reach == kLinked || reach == kFailed)
		die(1, "cannot uninstall %s: cannot read the install's manifest: %s", fHost.c_str(),
		    why.c_str());
	// Only a regular file is opened: a pipe would wait for a writer, a device may act.
	struct stat info;
	if (reach == kReached && ::fstatat(holder.get(), leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
		reach = errno == ENOENT ? kMissing : kFailed;
	if (reach == kMissing)
		die(1,
		    "cannot uninstall %s: there is no install manifest %s, so it was not laid out by "
		    "cmake --install (or its manifest has gone)",
		    fHost.c_str(), path.c_str());
	if (reach != kReached)
		die(1, "cannot read the install's manifest %s: %s", path.c_str(), std::strerror(errno));
	const Descriptor in(S_ISREG(info.st_mode)
	                        ? ::openat(holder.get(), leaf.c_str(),
	                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)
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
	return text;
}

bool Prefix::removeFile(const std::string &path) const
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

bool Prefix::removeFolder(const std::string &path) const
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
		std::printf("keeps %s: it is a %s, where the install made a folder\n", pathOf(path).c_str(),
		            S_ISLNK(info.st_mode) ? "link" : "file");
		return true;
	}
	if (::unlinkat(holder.get(), leaf.c_str(), AT_REMOVEDIR) == 0)
		std::printf("removed %s\n", pathOf(path).c_str());
	else if (errno == ENOTEMPTY || errno == EEXIST)
		std::printf("keeps %s: it holds what the install did not lay out\n", pathOf(path).c_str());
	else if (errno != ENOENT) {
		cannotRemove(path, errno);
		return false;
	}
	return true;
}

void Prefix::check(const std::vector<std::string> &paths) const
{
	for (const std::string &path : paths) {
		Descriptor holder;
		std::string leaf, why;
		holderOf(path, &holder, &leaf, &why);
	}
}

} // namespace host
