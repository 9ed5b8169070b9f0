// The modes that write and take out the menus, each a loop over the table of file managers.
#include "Integration.h"

#include "FileManagers.h"
#include "HostChecks.h"
#include "MadeFolders.h"
#include "Ownership.h"
#include "UserFolders.h"

#include <cstdio>

namespace host
{

namespace
{

struct MenuFile {
	std::string path;
	std::string text;       // the whole file, or the entries to merge into it
	const MenuEntry *entry; // the one entry it holds; null when it holds them all
};

// The files of manager's menus in folder, starting host, marked with mark.
std::vector<MenuFile> menuFiles(const FileManager &manager, const std::string &folder,
                                const std::string &host, const char *mark)
{
	const std::vector<MenuEntry> &entries = menuEntries();
	std::vector<MenuFile> files;
	std::string all;
	for (size_t i = 0; i < entries.size(); i++) {
		const std::string text =
		    manager.entry(entries[i], commandLine(manager, host, entries[i]), mark);
		if (manager.layout == Layout::filePerEntry)
			files.push_back(
			    MenuFile{folder + "/" + manager.fileName(i, entries[i]), text, &entries[i]});
		else
			all += text;
	}
	if (manager.layout != Layout::filePerEntry)
		files.push_back(MenuFile{folder + "/" + manager.fileName(0, entries[0]),
		                         manager.layout == Layout::oneFile ? manager.wrap(all, mark) : all,
		                         nullptr});
	return files;
}

std::string userFolderOf(const FileManager &manager, const UserFolders &folders)
{
	return (manager.base == Base::data ? folders.data : folders.config) + "/" + manager.folder;
}

// Where an earlier version wrote the file's entry, taken out so that no entry shows twice.
bool removeFormer(const FileManager &manager, const std::string &folder, const MenuFile &file)
{
	return manager.formerName == nullptr || file.entry == nullptr ||
	       removeOurs(folder + "/" + manager.formerName(*file.entry));
}

// The same file in a system data folder, laid out by a package or a system-wide install to
// start host; empty when there is none. File managers read those folders for every user, and
// Nemo shows a user's file of the same name beside the system's: the user then needs no copy.
std::string systemCopy(const FileManager &manager, const std::string &userFolder,
                       const std::string &host, const MenuFile &file)
{
	if (!manager.systemWide)
		return "";
	const std::string name = file.path.substr(userFolder.size());
	const std::string start = manager.quoting.inFile(manager.quoting.word(host) + " ");
	for (const std::string &data : systemDataFolders()) {
		const std::string path = data + "/" + manager.folder + name;
		if (path != file.path && isInstalled(path) && holds(path, start))
			return path;
	}
	return "";
}

// Writes manager's files into folder, or, for the user, leaves those that the system serves to
// the system and takes out the user's copies of them.
bool writeMenus(const FileManager &manager, const std::string &folder, const std::string &host,
                const char *mark, std::vector<std::string> *made)
{
	bool done = true;
	for (const MenuFile &file : menuFiles(manager, folder, host, mark)) {
		done &= removeFormer(manager, folder, file);
		const std::string system = mark == kOurMark && !isInstalled(file.path)
		                               ? systemCopy(manager, folder, host, file)
		                               : "";
		if (!system.empty()) {
			std::printf("%s: %s (the system's, for every user)\n", manager.name, system.c_str());
			done &= removeOurs(file.path);
		} else if (manager.layout == Layout::merged) {
			done &= manager.merge(file.path, file.text, made);
		} else {
			done &= writeOurs(manager.name, file.path, file.text, manager.mode, made);
		}
	}
	return done;
}

bool removeMenus(const FileManager &manager, const std::string &folder)
{
	bool done = true;
	for (const MenuFile &file : menuFiles(manager, folder, "", kOurMark)) {
		done &=
		    manager.layout == Layout::merged ? manager.unmerge(file.path) : removeOurs(file.path);
		done &= removeFormer(manager, folder, file);
	}
	return done;
}

} // namespace

bool integrate(const std::string &host)
{
	if (!menusCanCarry(host) || !reachesTheAddOns(host))
		return false;
	UserFolders folders;
	if (!userFolders(&folders))
		return false;
	bool done = true;
	std::vector<std::string> made;
	for (const FileManager &manager : fileManagers())
		done &= writeMenus(manager, userFolderOf(manager, folders), host, kOurMark, &made);
	return recordMadeFolders(folders, made) && done;
}

bool unintegrate()
{
	UserFolders folders;
	if (!userFolders(&folders))
		return false;
	bool done = true;
	for (const FileManager &manager : fileManagers())
		done &= removeMenus(manager, userFolderOf(manager, folders));
	return removeMadeFolders(folders) && done;
}

bool startsUserMenus(const std::string &host, bool *starts)
{
	UserFolders folders;
	if (!userFolders(&folders))
		return false;
	*starts = true;
	for (const FileManager &manager : fileManagers()) {
		const std::string start = manager.quoting.inFile(manager.quoting.word(host) + " ");
		for (const MenuFile &file :
		     menuFiles(manager, userFolderOf(manager, folders), host, kOurMark))
			if ((manager.layout == Layout::merged || isOurs(file.path)) && holds(file.path, start))
				return true;
	}
	*starts = false;
	return true;
}

bool writeSystemMenus(const std::string &dataFolder, const std::string &host)
{
	if (!menusCanCarry(host))
		return false;
	bool done = true;
	for (const FileManager &manager : fileManagers())
		if (manager.systemWide)
			done &=
			    writeMenus(manager, dataFolder + "/" + manager.folder, host, kInstallMark, nullptr);
	return done;
}

} // namespace host
