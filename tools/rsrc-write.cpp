// rsrc-write: puts the resource block after an ELF image, replacing any block it had.
#include "resources.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

const char kUsage[] = "usage: rsrc-write IMAGE [TYPE ID NAME TEXT]...\n"
                      "  Without resources given, writes the executable's type:\n"
                      "  'MIMS' 2 \"BEOS:TYPE\" \"application/x-vnd.Be-elfexecutable\".\n"
                      "  TEXT is stored with its terminating NUL; an empty NAME gives no name.\n";

// Exits with 2, so a bad command line can be told from an rsrc::Error, which makes main return 1.
[[noreturn]] void usage(const char *problem)
{
	std::fprintf(stderr, "rsrc-write: %s\n%s", problem, kUsage);
	std::exit(2);
}

int32_t parseId(const char *text)
{
	// strtol sets errno on overflow but never clears it, so a stale value would reject a good id.
	errno = 0;
	char *end = nullptr;
	const long value = std::strtol(text, &end, 10);
	// An empty string leaves end at text, and "12x" leaves it at the x. The range test matters
	// where long is wider than 32 bits.
	if (errno != 0 || end == text || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
		usage((std::string("bad resource id: ") + text).c_str());
	return static_cast<int32_t>(value);
}

} // namespace

int main(int argc, char **argv)
{
	if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
		std::fputs(kUsage, stdout);
		return 0;
	}
	// One group makes argc 6, and (6 - 2) % 4 is 0; a missing TEXT makes it 5, which leaves 3.
	if (argc < 2 || (argc - 2) % 4 != 0)
		usage("need an image and whole groups of TYPE ID NAME TEXT");

	const std::string image = argv[1];
	try {
		std::vector<rsrc::Resource> resources;
		if (argc == 2)
			resources.push_back(rsrc::executableType());
		for (int i = 2; i < argc; i += 4) {
			rsrc::Resource resource;
			resource.type = rsrc::typeFromText(argv[i]);
			resource.id = parseId(argv[i + 1]);
			resource.name = argv[i + 2];
			const char *text = argv[i + 3];
			// The + 1 takes in the NUL: "abc" gives 4 bytes, an empty TEXT gives 1.
			resource.data.assign(text, text + std::strlen(text) + 1);
			resources.push_back(resource);
		}
		// Reading and rebuilding finish before writeFile is called, so an error in either comes
		// before any writing to the image.
		rsrc::writeFile(image, rsrc::withResources(rsrc::readFile(image), resources));
	} catch (const rsrc::Error &error) {
		std::fprintf(stderr, "rsrc-write: %s: %s\n", image.c_str(), error.what());
		return 1;
	}
	return 0;
}
