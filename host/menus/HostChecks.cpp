// The checks on a host before any menu is written to start it.
#include "HostChecks.h"

#include "AddOnFolders.h"
#include "Report.h"
#include "ShippedAddOns.h"

#include <Utf8.h>

#include <sys/stat.h>

namespace host
{

namespace
{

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

} // namespace

// The file managers read % as the start of a field code, a line break ends the line, and Thunar
// refuses a whole actions file that is not UTF-8.
bool menusCanCarry(const std::string &host)
{
	for (char c : host)
		if (c == '%' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
			warn("cannot write menus that start %s: a %% or a control character (a line break, a "
			     "tab, ...) in its path would be read as part of the menu's command; put it where "
			     "its path has neither",
			     host.c_str());
			return false;
		}
	if (!isUtf8(host)) {
		warn("cannot write menus that start %s: its path is not UTF-8, which menus must be; put "
		     "it where its path is UTF-8",
		     host.c_str());
		return false;
	}
	return true;
}

// A menu names the add-ons by their bare names.
bool reachesTheAddOns(const std::string &host)
{
	std::string userFolder;
	if (!findUserAddOnsFolder(&userFolder))
		return false;
	for (const ShippedAddOn &shipped : kShippedAddOns) {
		const char *addOn = shipped.name;
		const std::string user = userFolder + "/" + addOn;
		const std::string installed = installedAddOnsFolder() + "/" + addOn;
		struct stat info;
		if (::stat(user.c_str(), &info) != 0 && ::stat(installed.c_str(), &info) != 0) {
			warn("cannot write menus that start %s: it finds no add-on %s (neither %s nor %s "
			     "is there), so every menu entry would fail; install the build (cmake --install) "
			     "and run --integrate with the installed host",
			     host.c_str(), addOn, installed.c_str(), user.c_str());
			return false;
		}
	}
	return true;
}

} // namespace host
