// Each file manager's own way to start a program on the selection. Every one hands the paths
// over as separate arguments: the host's path is quoted for the way the line is read, and the
// selected paths are left to the file manager's own expansion, or to "$@".
#include "FileManagers.h"

#include "Ownership.h"
#include "Quoting.h"
#include "ThunarActions.h"
#include "ThunarMerge.h"

namespace host
{

namespace
{

std::string asItIs(const std::string &line)
{
	return line;
}

std::string serviceMenuName(size_t, const MenuEntry &)
{
	return "packlet-crushlet.desktop";
}

std::string serviceAction(const MenuEntry &entry, const std::string &command, const char *)
{
	return "\n[Desktop Action " + entry.id + "]\nName=" + entry.label +
	       "\nIcon=package-x-generic\nExec=" + command + "\n";
}

std::string serviceMenu(const std::string &actions, const char *mark)
{
	std::string ids;
	for (const MenuEntry &entry : menuEntries())
		ids += entry.id + ";";
	return std::string(mark) +
	       "\n[Desktop Entry]\nType=Service\nName=Packlet and Crushlet\n"
	       "MimeType=all/all;\nX-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
	       "X-KDE-Submenu=Archive each apart\nActions=" +
	       ids + "\n" + actions;
}

// Nemo orders its actions by their files' names: the number keeps the order of the other menus.
std::string nemoActionName(size_t index, const MenuEntry &entry)
{
	return "packlet-crushlet-" + std::to_string(index + 1) + "-" + entry.id + ".nemo_action";
}

std::string formerNemoActionName(const MenuEntry &entry)
{
	return entry.id + ".nemo_action";
}

// Without a Quote key Nemo escapes each path by itself and mangles a line break in it; quoted
// for the shell, every path reaches the host whole.
std::string nemoAction(const MenuEntry &entry, const std::string &command, const char *mark)
{
	return std::string(mark) + "\n[Nemo Action]\nName=" + entry.label +
	       "\nComment=" + entry.description + "\nExec=" + command +
	       "\nQuote=single\nIcon-Name=package-x-generic\nSelection=notnone\nExtensions=any;\n";
}

std::string scriptName(size_t, const MenuEntry &entry)
{
	return entry.label;
}

std::string script(const MenuEntry &entry, const std::string &command, const char *mark)
{
	return "#!/bin/sh\n" + std::string(mark) + "\n# " + entry.label +
	       ": started in the folder shown with the selected entries as its arguments, each\n"
	       "# whole whatever it holds; the newline-separated list in the environment is not.\n"
	       "exec " +
	       command + "\n";
}

std::string thunarFileName(size_t, const MenuEntry &)
{
	return "uca.xml";
}

std::string thunarAction(const MenuEntry &entry, const std::string &command, const char *)
{
	return "\n  <action>\n    <icon>package-x-generic</icon>\n    <name>" + xmlText(entry.label) +
	       "</name>\n    <unique-id>" + kOurActionPrefix + entry.id +
	       "</unique-id>\n    <command>" + command + "</command>\n    <description>" +
	       xmlText(entry.description) +
	       "</description>\n    <patterns>*</patterns>\n    <directories/>\n"
	       "    <audio-files/>\n    <image-files/>\n    <other-files/>\n    <text-files/>\n"
	       "    <video-files/>\n  </action>";
}

const Quoting kExecLine = {execWord, " %F", keyValue};
const Quoting kShellLineInKey = {shellWord, " %F", keyValue};
const Quoting kScript = {shellWord, " \"$@\"", asItIs};
const Quoting kShellLineInXml = {shellWord, " %F", xmlText};

} // namespace

const std::vector<FileManager> &fileManagers()
{
	static const std::vector<FileManager> managers = {
	    {"Dolphin", Base::data, "kio/servicemenus", Layout::oneFile, serviceMenuName, serviceAction,
	     serviceMenu, 0755, kExecLine, true, nullptr, nullptr, nullptr},
	    {"Nemo", Base::data, "nemo/actions", Layout::filePerEntry, nemoActionName, nemoAction,
	     nullptr, 0644, kShellLineInKey, true, formerNemoActionName, nullptr, nullptr},
	    {"Nautilus", Base::data, "nautilus/scripts", Layout::filePerEntry, scriptName, script,
	     nullptr, 0755, kScript, false, nullptr, nullptr, nullptr},
	    {"Caja", Base::config, "caja/scripts", Layout::filePerEntry, scriptName, script, nullptr,
	     0755, kScript, false, nullptr, nullptr, nullptr},
	    {"Thunar", Base::config, "Thunar", Layout::merged, thunarFileName, thunarAction, nullptr,
	     0644, kShellLineInXml, false, nullptr, mergeThunar, unmergeThunar},
	};
	return managers;
}

std::string commandLine(const FileManager &manager, const std::string &host, const MenuEntry &entry)
{
	return manager.quoting.inFile(manager.quoting.word(host) + arguments(entry) +
	                              manager.quoting.selection);
}

} // namespace host
