// Each file manager's own way to start a program on the selection. Every one hands the paths
// over as separate arguments: the host's path is quoted for the way the line is read, and the
// selected paths are left to the file manager's own expansion, or to "$@".
#include "Integration.h"

#include "Paths.h"
#include "Report.h"
#include "ShippedAddOns.h"
#include "ThunarActions.h"

#include <Utf8.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace host
{

namespace
{

// Marks every file that integrate writes, so that nothing of the user's is replaced or removed.
const char kMarker[] =
    "# Written by tracker-host, which writes it anew with its menus; --unintegrate removes it.";
// Marks the menus that an install lays out: they belong to the install, which removes them, and
// integrate neither replaces them nor writes twins beside them.
const char kInstallMarker[] =
    "# Laid out by the install of tracker-host; removing the install takes it out.";

const char kServiceMenu[] = "kio/servicemenus/packlet-crushlet.desktop";

struct Variant {
	std::string addOn;
	std::string id;     // file names and action ids
	std::string option; // the modifier key that the menu cannot pass
	std::string label;  // the menu entry
	std::string description;
};

std::vector<Variant> variants()
{
	struct Stamp {
		const char *id;
		const char *option;
		const char *label;
		const char *how;
	};
	const Stamp stamps[] = {
	    {"", "", "", ""},
	    {"-date-first", "--shift", ", date first", ", the date before its name"},
	    {"-date-last", "--control", ", date last", ", the date after its name"}};
	std::vector<Variant> result;
	for (const ShippedAddOn &addOn : kShippedAddOns) {
		std::string lower = addOn.name;
		for (char &c : lower)
			c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
		for (const Stamp &stamp : stamps)
			result.push_back(Variant{addOn.name, lower + stamp.id, stamp.option,
			                         std::string(addOn.name) + stamp.label,
			                         std::string(addOn.does) + stamp.how});
	}
	return result;
}

std::string shellWord(const std::string &text)
{
	std::string word = "'";
	for (char c : text)
		word += c == '\'' ? std::string("'\\''") : std::string(1, c);
	return word + "'";
}

// A value of a desktop-entry style file, with its escapes.
std::string keyValue(const std::string &text)
{
	std::string value;
	for (size_t i = 0; i < text.size(); i++) {
		const char c = text[i];
		if (c == '\\')
			value += "\\\\";
		else if (c == ' ' && i == 0)
			value += "\\s";
		else
			value += c;
	}
	return value;
}

// An argument of an Exec line as the Desktop Entry rules quote it, before the value's escapes.
std::string execWord(const std::string &text)
{
	std::string word = "\"";
	for (char c : text) {
		if (c == '"' || c == '`' || c == '$' || c == '\\')
			word += '\\';
		word += c;
	}
	return word + "\"";
}

// What follows the host's path on every command line; the selection comes after "--files --",
// so a selected name that begins with "-" stays a path.
std::string arguments(const Variant &variant)
{
	return (variant.option.empty() ? "" : " " + variant.option) + " " + variant.addOn +
	       " --files --";
}

std::string serviceMenu(const std::string &host, const char *marker)
{
	std::ostringstream out;
	out << marker << "\n[Desktop Entry]\nType=Service\nName=Packlet and Crushlet\n"
	    << "MimeType=all/all;\nX-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
	    << "X-KDE-Submenu=Archive each apart\nActions=";
	for (const Variant &variant : variants())
		out << variant.id << ";";
	out << "\n";
	for (const Variant &variant : variants())
		out << "\n[Desktop Action " << variant.id << "]\nName=" << variant.label
		    << "\nIcon=package-x-generic\nExec="
		    << keyValue(execWord(host) + arguments(variant) + " %F") << "\n";
	return out.str();
}

// Nemo orders its actions by their files' names: the number keeps the order of the other menus.
std::string nemoActionFile(const std::string &dataFolder, size_t index, const Variant &variant)
{
	return dataFolder + "/nemo/actions/packlet-crushlet-" + std::to_string(index + 1) + "-" +
	       variant.id + ".nemo_action";
}

// Where earlier versions wrote the same actions, taken out so that no entry shows twice.
std::string oldNemoActionFile(const std::string &dataFolder, const Variant &variant)
{
	return dataFolder + "/nemo/actions/" + variant.id + ".nemo_action";
}

// Without a Quote key Nemo escapes each path by itself and mangles a line break in it; quoted
// for the shell, every path reaches the host whole.
std::string nemoAction(const std::string &host, const Variant &variant, const char *marker)
{
	return std::string(marker) + "\n[Nemo Action]\nName=" + variant.label +
	       "\nComment=" + variant.description +
	       "\nExec=" + keyValue(shellWord(host) + arguments(variant) + " %F") +
	       "\nQuote=single\nIcon-Name=package-x-generic\nSelection=notnone\nExtensions=any;\n";
}

std::string script(const std::string &host, const Variant &variant)
{
	return "#!/bin/sh\n" + std::string(kMarker) + "\n# " + variant.label +
	       ": started in the folder shown with the selected entries as its arguments, each\n"
	       "# whole whatever it holds; the newline-separated list in the environment is not.\n"
	       "exec " +
	       shellWord(host) + arguments(variant) + " \"$@\"\n";
}

std::string thunarActions(const std::string &host)
{
	std::string out;
	for (const Variant &variant : variants())
		out += "\n  <action>\n    <icon>package-x-generic</icon>\n    <name>" +
		       xmlText(variant.label) + "</name>\n    <unique-id>" + kOurActionPrefix + variant.id +
		       "</unique-id>\n    <command>" +
		       xmlText(shellWord(host) + arguments(variant) + " %F") +
		       "</command>\n    <description>" + xmlText(variant.description) +
		       "</description>\n    <patterns>*</patterns>\n    <directories/>\n"
		       "    <audio-files/>\n    <image-files/>\n    <other-files/>\n    <text-files/>\n"
		       "    <video-files/>\n  </action>";
	return out;
}

bool readFile(const std::string &path, std::string *text)
{
	std::ifstream in(path, std::ios::binary);
	if (!in)
		return false;
	std::ostringstream buffer;
	buffer << in.rdbuf();
	*text = buffer.str();
	return !in.bad();
}

// The permissions of the file at path, so that a rewrite keeps them; otherwise where there is none.
mode_t modeOf(const std::string &path, mode_t otherwise)
{
	struct stat info;
	return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : otherwise;
}

// Replaces the file at given by a whole new one, never by a half-written one. A link, as to a
// file kept with the user's other settings, stays a link: the file it leads to is replaced.
bool writeFile(const std::string &given, const std::string &text, mode_t mode)
{
	std::string path = given;
	realPath(given, &path); // nothing there yet: the file is made where given says
	const std::string folder = folderOf(path);
	if (!makeFolders(folder)) {
		warn("cannot make the folder %s: %s", folder.c_str(), std::strerror(errno));
		return false;
	}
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
		if (wrote == 0)
			errno = ENOSPC;
		if (wrote <= 0)
			break;
		done += static_cast<size_t>(wrote);
	}
	int error = done == text.size() ? 0 : errno;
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

bool holds(const std::string &path, const char *marker)
{
	std::string text;
	return readFile(path, &text) && text.find(marker) != std::string::npos;
}

bool isOurs(const std::string &path)
{
	return holds(path, kMarker);
}

// An install into a prefix whose menus a file manager reads as the user's (~/.local) laid this
// one out already.
bool isInstalled(const std::string &path)
{
	return holds(path, kInstallMarker);
}

// Writes one of our files, unless the user has a file of that name; an installed one of that
// name already shows the entry.
bool writeOurs(const char *manager, const std::string &path, const std::string &text, mode_t mode)
{
	if (exists(path) && isInstalled(path)) {
		std::printf("%s: %s (the install's, kept)\n", manager, path.c_str());
		return true;
	}
	if (exists(path) && !isOurs(path)) {
		warn("leaves %s as it is: it is not one of ours", path.c_str());
		return false;
	}
	if (!writeFile(path, text, mode))
		return false;
	std::printf("%s: %s\n", manager, path.c_str());
	return true;
}

bool removeOurs(const std::string &path)
{
	if (exists(path) && isInstalled(path)) {
		std::printf("keeps %s: the install laid it out, and removing the install takes it out\n",
		            path.c_str());
		return true;
	}
	if (!exists(path) || !isOurs(path))
		return true;
	if (::unlink(path.c_str()) != 0) {
		warn("cannot remove %s: %s", path.c_str(), std::strerror(errno));
		return false;
	}
	std::printf("removed %s\n", path.c_str());
	return true;
}

// An XDG base folder: the variable when it holds an absolute path, else the default below HOME.
std::string baseFolder(const char *variable, const char *belowHome)
{
	const char *value = std::getenv(variable);
	if (value != nullptr && value[0] == '/')
		return value;
	const char *home = std::getenv("HOME");
	if (home == nullptr || home[0] == '\0')
		die(1, "cannot find the user's folders: HOME is not set");
	return std::string(home) + "/" + belowHome;
}

std::string dataHome()
{
	return baseFolder("XDG_DATA_HOME", ".local/share");
}

std::string configHome()
{
	return baseFolder("XDG_CONFIG_HOME", ".config");
}

std::string thunarFile()
{
	return configHome() + "/Thunar/uca.xml";
}

// What Thunar shows while the user has no actions file of their own: the system's first one.
std::string thunarStart()
{
	const char *dirs = std::getenv("XDG_CONFIG_DIRS");
	std::string list = dirs != nullptr && dirs[0] != '\0' ? dirs : "/etc/xdg";
	std::istringstream folders(list);
	for (std::string folder; std::getline(folders, folder, ':');) {
		std::string text;
		if (!folder.empty() && folder[0] == '/' && readFile(folder + "/Thunar/uca.xml", &text))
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

bool mergeThunar(const std::string &host)
{
	const std::string path = thunarFile();
	std::string text;
	bool had = false;
	if (!readIfThere(path, &text, &had))
		return false;
	if (!had)
		text = madeFrom(thunarStart());
	else if (text.find_first_not_of(" \t\r\n") == std::string::npos)
		text = thunarStart();
	std::string merged;
	try {
		merged = withOurActions(text, thunarActions(host));
	} catch (const NotActions &why) {
		return notActions(path, why);
	}
	if ((!had || merged != text) && !writeFile(path, merged, had ? modeOf(path, 0644) : 0644))
		return false;
	std::printf("Thunar: %s\n", path.c_str());
	return true;
}

bool unmergeThunar()
{
	const std::string path = thunarFile();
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
	if (!writeFile(path, kept, modeOf(path, 0644)))
		return false;
	std::printf("removed our actions from %s\n", path.c_str());
	return true;
}

// Whether text is well-formed UTF-8, as the stand-in's one reader of it judges.
bool isUtf8(const std::string &text)
{
	for (size_t at = 0; at < text.size();) {
		const size_t step = be_standin::utf8_sequence(text.data() + at, text.size() - at);
		if (step == 0)
			return false;
		at += step;
	}
	return true;
}

// A path that every menu can carry: the file managers read % as the start of a field code, a
// line break ends the line, and Thunar refuses a whole actions file that is not UTF-8.
void checkHost(const std::string &host)
{
	for (char c : host)
		if (c == '%' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
			die(1,
			    "cannot write menus that start %s: a %% or a control character (a line break, a "
			    "tab, ...) in its path would be read as part of the menu's command; put it where "
			    "its path has neither",
			    host.c_str());
	if (!isUtf8(host))
		die(1,
		    "cannot write menus that start %s: its path is not UTF-8, which menus must be; put it "
		    "where its path is UTF-8",
		    host.c_str());
}

// A menu names the add-ons by their bare names: the host must reach each of them so.
void checkAddOns(const std::string &host)
{
	for (const ShippedAddOn &shipped : kShippedAddOns) {
		const char *addOn = shipped.name;
		const std::string user = userAddOnsFolder() + "/" + addOn;
		const std::string installed = installedAddOnsFolder() + "/" + addOn;
		struct stat info;
		if (::stat(user.c_str(), &info) != 0 && ::stat(installed.c_str(), &info) != 0)
			die(1,
			    "cannot write menus that start %s: it finds no add-on %s (neither %s nor %s "
			    "is there), so every menu entry would fail; install the build (cmake --install) "
			    "and run --integrate with the installed host",
			    host.c_str(), addOn, installed.c_str(), user.c_str());
	}
}

// The menus that Dolphin and Nemo read from a data folder, the user's or the system's.
bool writeDataMenus(const std::string &dataFolder, const std::string &host, const char *marker)
{
	// Dolphin shows a service menu of the user's only when it is executable; a system one is
	// read as it is.
	const mode_t serviceMode = marker == kMarker ? 0755 : 0644;
	bool done = writeOurs("Dolphin", dataFolder + "/" + kServiceMenu, serviceMenu(host, marker),
	                      serviceMode);
	const std::vector<Variant> all = variants();
	for (size_t i = 0; i < all.size(); i++) {
		done &= removeOurs(oldNemoActionFile(dataFolder, all[i]));
		done &= writeOurs("Nemo", nemoActionFile(dataFolder, i, all[i]),
		                  nemoAction(host, all[i], marker), 0644);
	}
	return done;
}

} // namespace

bool integrate(const std::string &host)
{
	checkHost(host);
	checkAddOns(host);
	bool done = writeDataMenus(dataHome(), host, kMarker);
	for (const Variant &variant : variants())
		done &= writeOurs("Nautilus", dataHome() + "/nautilus/scripts/" + variant.label,
		                  script(host, variant), 0755);
	for (const Variant &variant : variants())
		done &= writeOurs("Caja", configHome() + "/caja/scripts/" + variant.label,
		                  script(host, variant), 0755);
	done &= mergeThunar(host);
	return done;
}

bool unintegrate()
{
	bool done = removeOurs(dataHome() + "/" + kServiceMenu);
	const std::vector<Variant> all = variants();
	for (size_t i = 0; i < all.size(); i++) {
		const Variant &variant = all[i];
		done &= removeOurs(nemoActionFile(dataHome(), i, variant));
		done &= removeOurs(oldNemoActionFile(dataHome(), variant));
		done &= removeOurs(dataHome() + "/nautilus/scripts/" + variant.label);
		done &= removeOurs(configHome() + "/caja/scripts/" + variant.label);
	}
	done &= unmergeThunar();
	return done;
}

bool startsUserMenus(const std::string &host)
{
	std::vector<std::string> starts;
	for (const Variant &variant : variants()) {
		starts.push_back(dataHome() + "/nautilus/scripts/" + variant.label);
		starts.push_back(configHome() + "/caja/scripts/" + variant.label);
	}
	const std::string start = "exec " + shellWord(host) + " ";
	for (const std::string &path : starts) {
		std::string text;
		if (isOurs(path) && readFile(path, &text) && text.find(start) != std::string::npos)
			return true;
	}
	std::string thunar;
	return readFile(thunarFile(), &thunar) &&
	       thunar.find("<command>" + xmlText(shellWord(host)) + " ") != std::string::npos;
}

bool writeSystemMenus(const std::string &dataFolder, const std::string &host)
{
	checkHost(host);
	return writeDataMenus(dataFolder, host, kInstallMarker);
}

} // namespace host
