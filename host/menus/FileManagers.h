// The file managers whose menus start the host: one record each, which every mode that writes,
// takes out or looks for menus goes through.
#ifndef HOST_FILE_MANAGERS_H
#define HOST_FILE_MANAGERS_H

#include "MenuEntries.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace host
{

// The user's XDG folder that a file manager's folder lies in.
enum class Base { data, config };

// How a file manager takes the entries.
enum class Layout {
	oneFile,      // one file holds them all
	filePerEntry, // each in a file of its own
	merged,       // among the user's own, in a file the user keeps (merge and unmerge)
};

// How an entry's command line is written: the host's path quoted as the line is read, then what
// stands for the selection; the whole line then as the file holds it.
struct Quoting {
	std::string (*word)(const std::string &path);
	const char *selection;
	std::string (*inFile)(const std::string &line);
};

struct FileManager {
	const char *name;
	Base base;
	const char *folder; // below the base
	Layout layout;
	// The name in folder of the file of the entry at index (of any entry, for one file).
	std::string (*fileName)(size_t index, const MenuEntry &entry);
	// The text of one entry, given its command line as the file holds it and the file's mark.
	std::string (*entry)(const MenuEntry &entry, const std::string &command, const char *mark);
	// The whole file around the entries' texts, for one file.
	std::string (*wrap)(const std::string &entries, const char *mark);
	mode_t mode;
	Quoting quoting;
	// Also read from the system's data folders, where an install lays its menus out.
	bool systemWide;
	// Where earlier versions wrote the entry, taken out so that no entry shows twice; or null.
	std::string (*formerName)(const MenuEntry &entry);
	// For a merged layout: puts the entries' texts into the user's file at path, or takes ours
	// out of it; false, told, when something is left undone.
	bool (*merge)(const std::string &path, const std::string &entries,
	              std::vector<std::string> *made);
	bool (*unmerge)(const std::string &path);
};

const std::vector<FileManager> &fileManagers();

// The command line of entry as manager's file holds it, starting host.
std::string commandLine(const FileManager &manager, const std::string &host,
                        const MenuEntry &entry);

} // namespace host

#endif
