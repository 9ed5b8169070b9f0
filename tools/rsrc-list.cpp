// rsrc-list: lists the resources after an ELF image: type, id, name, size and printable data.
#include "resources.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// Data made of printable characters, with at most a NUL at its end, is shown as a C string.
bool printable(const std::vector<uint8_t> &data, std::string &shown)
{
	shown = "\"";
	for (size_t i = 0; i < data.size(); i++) {
		const uint8_t c = data[i];
		if (c == 0 && i + 1 == data.size()) {
			shown += "\\0";
		} else if (c >= 0x20 && c < 0x7F) {
			if (c == '"' || c == '\\')
				shown += '\\';
			shown += static_cast<char>(c);
		} else {
			return false;
		}
	}
	shown += '"';
	return true;
}

} // namespace

int main(int argc, char **argv)
{
	if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
		std::fputs("usage: rsrc-list IMAGE\n"
		           "  One line per resource: 'TYPE' ID \"NAME\" SIZE [\"DATA\"]\n",
		           argc == 2 ? stdout : stderr);
		return argc == 2 ? 0 : 2;
	}
	try {
		for (const rsrc::Resource &resource : rsrc::resourcesOf(rsrc::readFile(argv[1]))) {
			std::string line = "'" + rsrc::typeText(resource.type) + "' " +
			                   std::to_string(resource.id) + " \"" + resource.name + "\" " +
			                   std::to_string(resource.data.size());
			std::string shown;
			if (printable(resource.data, shown))
				line += " " + shown;
			std::printf("%s\n", line.c_str());
		}
	} catch (const rsrc::Error &error) {
		std::fprintf(stderr, "rsrc-list: %s: %s\n", argv[1], error.what());
		return 1;
	}
	return 0;
}
