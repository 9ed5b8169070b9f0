// The menu entries, made from the build's list of shipped add-ons.
#include "MenuEntries.h"

#include "ShippedAddOns.h"

#include <cctype>

namespace host
{

namespace
{

std::vector<MenuEntry> makeEntries()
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
	std::vector<MenuEntry> result;
	for (const ShippedAddOn &addOn : kShippedAddOns) {
		std::string lower = addOn.name;
		for (char &c : lower)
			c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
		for (const Stamp &stamp : stamps)
			result.push_back(MenuEntry{addOn.name, lower + stamp.id, stamp.option,
			                           std::string(addOn.name) + stamp.label,
			                           std::string(addOn.does) + stamp.how});
	}
	return result;
}

} // namespace

const std::vector<MenuEntry> &menuEntries()
{
	static const std::vector<MenuEntry> entries = makeEntries();
	return entries;
}

std::string arguments(const MenuEntry &entry)
{
	return (entry.option.empty() ? "" : " " + entry.option) + " " + entry.addOn + " --files --";
}

} // namespace host
