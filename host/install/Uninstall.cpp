// The uninstall: the install keeps under its prefix the list of what it laid out and of the
// folders it made, so that neither the build folder nor its manifest is needed to take it out.
#include "Uninstall.h"

#include "InstallLayout.h"
#include "Integration.h"
#include "Paths.h"
#include "Prefix.h"
#include "Report.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace host
{

namespace
{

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

// The manifest's lines: "file PATH" and "folder PATH", "#" for a comment.
Manifest parse(const std::string &text, const std::string &path)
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
		    "package manager, as in: apt remove packlet (Debian, Ubuntu) or dnf remove packlet "
		    "(Fedora; zypper remove packlet on openSUSE)",
		    host.c_str(), packaged.c_str());
	const std::string manifestPath = prefix.pathOf(kInstallManifest);
	const Manifest manifest = parse(prefix.readManifest(kInstallManifest), manifestPath);
	if (std::find(manifest.files.begin(), manifest.files.end(), kOwnPlace) == manifest.files.end())
		die(1, "cannot uninstall %s: the manifest %s does not name it", host.c_str(),
		    manifestPath.c_str());
	prefix.check(manifest.files);
	prefix.check(manifest.folders);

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
