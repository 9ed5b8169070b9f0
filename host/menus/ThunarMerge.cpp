// The driver of Thunar's actions file: read it, merge or unmerge the text, write it back whole.
#include "ThunarMerge.h"

#include "Report.h"
#include "ThunarActions.h"
#include "UserFolders.h"
#include "WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace host
{

namespace
{

// What Thunar shows while the user has no actions file of their own: the system's first one.
std::string thunarStart()
{
	for (const std::string &folder : systemConfigFolders()) {
		std::string text;
		if (readFile(folder + "/Thunar/uca.xml", &text))
			return text;
	}
	return kNoActions;
}

// Reads the user's file at path into text; had says whether there is one. False, told, when
// there is one that cannot be read, which must then be left as it is.
bool readIfThere(const std::string &path, std::string *text, bool *had)
{
	*had = readFile(path, text);
	const int error = errno;
	if (*had || !exists(path))
		return true;
	warn("leaves %s as it is: cannot read it: %s", path.c_str(), std::strerror(error));
	return false;
}

// Told when the file cannot be read as Thunar's actions, which it is then left as it is.
bool notActions(const std::string &path, const NotActions &why)
{
	warn("leaves %s as it is: cannot read it as Thunar's actions: %s", path.c_str(), why.what());
	return false;
}

// A file that integrate makes from the system's (or from none) says so in a comment, so that
// unintegrate can tell it from one the user had: while it holds nothing but that start, it goes.
std::string madeFrom(const std::string &start)
{
	// An XML comment holds no "--".
	const char note[] = "<!-- Made by tracker-host for its menus from the system's actions; "
	                    "taking them out removes it while it holds no other action. -->";
	std::string made = start;
	const size_t declaration = made.find("<?xml");
	if (declaration != std::string::npos && declaration <= 3) // after a byte order mark
		made.insert(made.find("?>", declaration) + 2, std::string("\n") + note);
	else
		made.insert(0, std::string(note) + "\n");
	return made;
}

} // namespace

bool mergeThunar(const std::string &path, const std::string &ours, std::vector<std::string> *made)
{
	std::string text;
	bool had = false;
	if (!readIfThere(path, &text, &had))
		return false;
	// A blank file of the user's shows no action in Thunar, the system's none either: it gets
	// ours alone.
	if (!had)
		text = madeFrom(thunarStart());
	std::string merged;
	try {
		merged = withOurActions(text, ours);
	} catch (const NotActions &why) {
		return notActions(path, why);
	}
	if ((!had || merged != text) &&
	    !writeWhole(path, merged, had ? modeOf(path, 0644) : 0644, made))
		return false;
	std::printf("Thunar: %s\n", path.c_str());
	return true;
}

bool unmergeThunar(const std::string &path)
{
	std::string text;
	bool had = false;
	if (!readIfThere(path, &text, &had))
		return false;
	if (!had)
		return true;
	std::string kept;
	try {
		kept = withoutOurActions(text);
	} catch (const NotActions &why) {
		return notActions(path, why);
	}
	if (kept == madeFrom(thunarStart()) && !isLink(path)) {
		if (::unlink(path.c_str()) != 0) {
			warn("cannot remove %s: %s", path.c_str(), std::strerror(errno));
			return false;
		}
		std::printf("removed %s\n", path.c_str());
		return true;
	}
	if (kept == text)
		return true;
	if (!writeWhole(path, kept, modeOf(path, 0644)))
		return false;
	std::printf("removed our actions from %s\n", path.c_str());
	return true;
}

} // namespace host
