// The platform's resource block after an ELF image: where it goes, how it is built and read back.
#ifndef RESOURCES_TOOL_H
#define RESOURCES_TOOL_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace rsrc
{

// Raised for a malformed image or block; the text names what is wrong.
struct Error : std::runtime_error {
	using std::runtime_error::runtime_error;
};

struct Resource {
	uint32_t type = 0; // four-character code, first character in the top byte
	int32_t id = 0;
	std::string name; // empty: no name
	std::vector<uint8_t> data;
};

// The resource the platform reads as the executable's file type.
Resource executableType();

// Where the block of an ELF image starts.
struct Placement {
	uint64_t imageEnd = 0;   // E: the last byte that the ELF headers account for, plus one
	uint64_t alignment = 0;  // A
	uint64_t blockStart = 0; // R: E rounded up to A
};

// Reads E and A from the ELF headers at the start of image (the whole file's bytes).
Placement placeBlock(const std::vector<uint8_t> &image);

// The block for resources, in order, as the platform's tools lay it out.
std::vector<uint8_t> buildBlock(const std::vector<Resource> &resources);

// The resources of a block; verifies the layout and the checksum.
std::vector<Resource> parseBlock(const std::vector<uint8_t> &block);

// The checksum of an info table's bytes (its 8-byte end left out).
uint32_t infoChecksum(const uint8_t *bytes, size_t size);

// The file's bytes with the block for resources at R: zeros from E to R, any older block cut off.
std::vector<uint8_t> withResources(const std::vector<uint8_t> &image,
                                   const std::vector<Resource> &resources);

// The resources after the image's ELF headers; none when the file ends at R or before.
std::vector<Resource> resourcesOf(const std::vector<uint8_t> &image);

// 'MIMS' for 0x4D494D53; Error unless text is four characters.
uint32_t typeFromText(const std::string &text);
std::string typeText(uint32_t type);

std::vector<uint8_t> readFile(const std::string &path);
// Writes bytes over path's contents in place and cuts the file off after them.
void writeFile(const std::string &path, const std::vector<uint8_t> &bytes);

} // namespace rsrc

#endif
