// The menu entries, made from the build's list of shipped add-ons.
#include "MenuEntries.h"

#include "MenuStamps.h"
#include "ShippedAddOns.h"

#include <cctype>

namespace host
{

namespace
{

std::vector<MenuEntry> makeEntries()
{
	std::vector<MenuEntry> result;
	for (const ShippedAddOn &addOn : kShippedAddOns) {
		std::string lower = addOn.name;
		for (char &c : lower)
			c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
		// An add-on named Foo gets the ids foo, foo-date-first and foo-date-last, while its labels
		// keep the capital.
		for (const MenuStamp &stamp : kMenuStamps)
			result.push_back(MenuEntry{addOn.name, lower + stamp.id, stamp.option,
			                           std::string(addOn.name) + stamp.label,
			                           std::string(addOn.does) + stamp.how});
	}
	return result;
}

} // namespace

const std::vector<MenuEntry> &menuEntries()
{
	// Built on the first call and kept, so the returned reference stays valid for later callers.
	static const std::vector<MenuEntry> entries = makeEntries();
	return entries;
}

std::string arguments(const MenuEntry &entry)
{
	// Option --shift with add-on Foo gives " --shift Foo --files --"; the leading space parts it
	// from the host's path.
	return (entry.option.empty() ? "" : " " + entry.option) + " " + entry.addOn + " --files --";
}

} // namespace host
