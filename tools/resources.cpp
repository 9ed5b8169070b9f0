// The platform's resource block: ELF placement, the writer's layout and the reader's checks.
#include "resources.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rsrc
{

namespace
{

// All offsets here count from the start of the block, not of the file. The index section starts at
// 0x44 and its rows of 12 bytes at 0xC8, so 0x84 bytes of it come before the first row.
const uint32_t kMagic = 0x444F1000;
const uint32_t kIndexOffset = 0x44;
const uint32_t kEntriesOffset = 0xC8;
const uint32_t kIndexAlignment = 0x600;
const uint32_t kUnknownSize = 0x168;
const uint32_t kMaxResources = 10000;
// Three words repeated as filler. The writer lays them down before the real fields, and the reader
// takes a row that still holds them as the end of the index.
const uint32_t kPattern[3] = {0xFFFFFFFF, 0x000003E9, 0x00000000};

// The word depends on the offset within the block, so writer and reader agree without shared
// state. At 0xC8 it is word 50, and 50 % 3 = 2 gives 0. Rows are 12 bytes, a full period, so each
// unused row reads 0, 0xFFFFFFFF, 0x3E9.
uint32_t patternAt(uint64_t offset)
{
	return kPattern[(offset / 4) % 3];
}

// Works for a unit that is no power of two, such as 0x600, but the unit must not be zero.
uint64_t roundUp(uint64_t value, uint64_t unit)
{
	return (value + unit - 1) / unit * unit;
}

// The section grows in steps of 0x600 bytes: 117 resources need 132 + 12 * 117 = 1536 bytes and
// fill one step exactly, while 118 take 3072. A full section has no filler row, so readEntries
// must also stop at the section's end.
uint32_t indexSectionSize(size_t count)
{
	return static_cast<uint32_t>(
	    roundUp(kEntriesOffset - kIndexOffset + 12 * count, kIndexAlignment));
}

// Little-endian fields of a byte buffer, bounds checked on reading.
class Bytes
{
public:
	// Keeps a reference and a bare pointer, so both the buffer and the text must outlive this
	// object.
	explicit Bytes(const std::vector<uint8_t> &bytes, const char *what) : fBytes(bytes), fWhat(what)
	{
	}

	// Checks the range first, then builds the value from the highest byte down, which makes the
	// result independent of the machine's own byte order.
	uint64_t get(uint64_t offset, int size) const
	{
		need(offset, size);
		uint64_t value = 0;
		for (int i = size - 1; i >= 0; i--)
			value = (value << 8) | fBytes[offset + i];
		return value;
	}
	uint32_t u32(uint64_t offset) const { return static_cast<uint32_t>(get(offset, 4)); }
	uint16_t u16(uint64_t offset) const { return static_cast<uint16_t>(get(offset, 2)); }

	void need(uint64_t offset, uint64_t size) const
	{
		// Subtracting after the first test cannot wrap, whereas offset + size could wrap for a
		// large offset read from the file and pass.
		if (offset > fBytes.size() || size > fBytes.size() - offset)
			throw Error(std::string(fWhat) + " ends before offset " +
			            std::to_string(offset + size));
	}
	size_t size() const { return fBytes.size(); }
	// Does no check of its own; callers must have covered the range with need.
	const uint8_t *at(uint64_t offset) const { return fBytes.data() + offset; }

private:
	const std::vector<uint8_t> &fBytes;
	const char *fWhat;
};

// Overwrites in place; the four bytes must already exist in the buffer.
void put32(std::vector<uint8_t> &bytes, size_t offset, uint32_t value)
{
	for (int i = 0; i < 4; i++)
		bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void append32(std::vector<uint8_t> &bytes, uint32_t value)
{
	bytes.resize(bytes.size() + 4);
	put32(bytes, bytes.size() - 4, value);
}

void append16(std::vector<uint8_t> &bytes, uint16_t value)
{
	bytes.push_back(static_cast<uint8_t>(value));
	bytes.push_back(static_cast<uint8_t>(value >> 8));
}

const size_t kSeparatorSize = 8;

// Inside a type block this cannot be mistaken for an info: its second word would be the resource's
// index, which is at most kMaxResources.
bool isSeparator(const Bytes &bytes, uint64_t offset)
{
	return bytes.get(offset, 4) == 0xFFFFFFFF && bytes.get(offset + 4, 4) == 0xFFFFFFFF;
}

} // namespace

Resource executableType()
{
	Resource type;
	// With GCC and Clang the first character lands in the top byte, giving 0x4D494D53, the same
	// value typeFromText computes.
	type.type = 'MIMS';
	type.id = 2;
	type.name = "BEOS:TYPE";
	const char text[] = "application/x-vnd.Be-elfexecutable";
	type.data.assign(text, text + sizeof text); // with its NUL
	return type;
}

// Takes the furthest file byte reached by the ELF header, the two header tables, the segments and
// the sections, then rounds it up. It doesn't compare that end with the file's size; withResources
// and resourcesOf each do so in their own way.
Placement placeBlock(const std::vector<uint8_t> &image)
{
	Bytes elf(image, "the ELF image");
	// Covers the identification bytes, so image[4] and image[5] below can be read directly.
	elf.need(0, 16);
	if (std::memcmp(elf.at(0),
	                "\x7f"
	                "ELF",
	                4) != 0)
		throw Error("not an ELF image");
	const uint8_t elfClass = image[4];
	if (elfClass != 1 && elfClass != 2)
		throw Error("unknown ELF class " + std::to_string(elfClass));
	if (image[5] != 1)
		throw Error("not a little-endian ELF image");
	const bool is64 = elfClass == 2;

	// Field offsets of the ELF header, program headers and section headers for each class.
	const uint64_t phoff = is64 ? elf.get(0x20, 8) : elf.u32(0x1C);
	const uint64_t shoff = is64 ? elf.get(0x28, 8) : elf.u32(0x20);
	const uint64_t ehsize = elf.u16(is64 ? 0x34 : 0x28);
	const uint64_t phentsize = elf.u16(is64 ? 0x36 : 0x2A);
	const uint64_t phnum = elf.u16(is64 ? 0x38 : 0x2C);
	const uint64_t shentsize = elf.u16(is64 ? 0x3A : 0x2E);
	const uint64_t shnum = elf.u16(is64 ? 0x3C : 0x30);

	Placement place;
	place.imageEnd = ehsize;
	uint64_t largestAlign = 0;
	if (phoff != 0) {
		place.imageEnd = std::max(place.imageEnd, phoff + phentsize * phnum);
		for (uint64_t i = 0; i < phnum; i++) {
			const uint64_t header = phoff + i * phentsize;
			const uint32_t type = elf.u32(header);
			// An unused program header's other fields mean nothing and must move neither the end
			// nor the alignment.
			if (type == 0) // PT_NULL
				continue;
			const uint64_t offset = is64 ? elf.get(header + 0x08, 8) : elf.u32(header + 0x04);
			const uint64_t filesz = is64 ? elf.get(header + 0x20, 8) : elf.u32(header + 0x10);
			const uint64_t align = is64 ? elf.get(header + 0x30, 8) : elf.u32(header + 0x1C);
			place.imageEnd = std::max(place.imageEnd, offset + filesz);
			largestAlign = std::max(largestAlign, align);
		}
	}
	if (shoff != 0) {
		place.imageEnd = std::max(place.imageEnd, shoff + shentsize * shnum);
		for (uint64_t i = 0; i < shnum; i++) {
			const uint64_t header = shoff + i * shentsize;
			const uint32_t type = elf.u32(header + 0x04);
			// A SHT_NOBITS section, such as .bss, has a size in memory but takes no bytes in the
			// file; counting it would push the block too far out.
			if (type == 0 || type == 8) // SHT_NULL, SHT_NOBITS
				continue;
			const uint64_t offset = is64 ? elf.get(header + 0x18, 8) : elf.u32(header + 0x10);
			const uint64_t size = is64 ? elf.get(header + 0x20, 8) : elf.u32(header + 0x14);
			place.imageEnd = std::max(place.imageEnd, offset + size);
		}
	}
	// A 64-bit image uses 8 whatever its segments ask for; a 32-bit one uses its largest segment
	// alignment, at least 32. An end of 0x1234 gives 0x1238 in a 64-bit image, but 0x2000 in a
	// 32-bit one with a segment aligned to 0x1000.
	place.alignment = is64 ? 8 : std::max<uint64_t>(largestAlign, 32);
	place.blockStart = roundUp(place.imageEnd, place.alignment);
	return place;
}

// Adds up groups of four bytes, each read with its first byte on top although the table's fields
// are little-endian; the sum wraps at 32 bits. Bytes 01 02 03 04 05 06 give 0x01020304 + 0x0506 =
// 0x0102080A.
uint32_t infoChecksum(const uint8_t *bytes, size_t size)
{
	uint32_t sum = 0;
	for (size_t i = 0; i < size; i += 4) {
		uint32_t word = 0;
		const size_t n = std::min<size_t>(4, size - i);
		for (size_t k = 0; k < n; k++)
			word = (word << 8) | bytes[i + k];
		sum += word; // a short last group sits in the low bytes
	}
	return sum;
}

// Lays out header, index section, a fixed-size section, the data and the info table, in that
// order. For one resource the index takes 0x600 bytes, the next section starts at 0x644 and the
// data at 0x7AC.
std::vector<uint8_t> buildBlock(const std::vector<Resource> &resources)
{
	if (resources.size() > kMaxResources)
		throw Error("more than " + std::to_string(kMaxResources) + " resources");
	const uint32_t count = static_cast<uint32_t>(resources.size());
	const uint32_t indexSize = indexSectionSize(count);
	const uint32_t unknownOffset = kIndexOffset + indexSize;
	const uint32_t dataStart = unknownOffset + kUnknownSize;

	std::vector<uint8_t> block(dataStart, 0);
	// The filler goes in first and the fields below overwrite it. Words not set later keep it, and
	// the unused index rows must, since readEntries looks for it there.
	for (uint32_t offset = kIndexOffset; offset < dataStart; offset += 4)
		put32(block, offset, patternAt(offset));

	put32(block, 0x00, kMagic);
	put32(block, 0x04, count);
	put32(block, 0x08, kIndexOffset);
	put32(block, 0x0C, unknownOffset);
	put32(block, 0x44, kIndexOffset);
	put32(block, 0x48, indexSize);
	put32(block, 0x50, unknownOffset);
	put32(block, 0x54, kUnknownSize);

	for (uint32_t i = 0; i < count; i++) {
		const Resource &resource = resources[i];
		// Offsets are stored in 32 bits, so the block's end after this resource must still fit.
		if (block.size() + resource.data.size() > UINT32_MAX)
			throw Error("resource data too large");
		const uint32_t entry = kEntriesOffset + 12 * i;
		// The row takes the block's size before the data is appended, which is where that data
		// will begin.
		put32(block, entry, static_cast<uint32_t>(block.size()));
		put32(block, entry + 4, static_cast<uint32_t>(resource.data.size()));
		put32(block, entry + 8, 0);
		block.insert(block.end(), resource.data.begin(), resource.data.end());
	}

	const size_t tableStart = block.size();
	for (uint32_t i = 0; i < count; i++) {
		const Resource &resource = resources[i];
		// The type is written only where a run of equal types starts. Types A, A, B give two type
		// blocks; A, B, A give three, which the reader accepts as well.
		if (i == 0 || resources[i - 1].type != resource.type)
			append32(block, resource.type);
		append32(block, static_cast<uint32_t>(resource.id));
		// Indexes in the info table count from 1, in the order of the index rows.
		append32(block, i + 1);
		// The stored size includes the NUL and has 16 bits, so the longest name is 65534 bytes.
		if (resource.name.size() + 1 > UINT16_MAX)
			throw Error("resource name too long: " + resource.name.substr(0, 40) + "...");
		if (resource.name.find('\0') != std::string::npos)
			throw Error("resource name holds a NUL");
		// No name is stored as size 0 with no NUL after it.
		if (resource.name.empty()) {
			append16(block, 0);
		} else {
			append16(block, static_cast<uint16_t>(resource.name.size() + 1));
			block.insert(block.end(), resource.name.begin(), resource.name.end());
			block.push_back(0);
		}
		if (i + 1 == count || resources[i + 1].type != resource.type)
			block.insert(block.end(), kSeparatorSize, 0xFF);
	}
	// Without resources the loop writes no separator, yet the table still needs one; readInfo
	// accepts this lone separator only when the count is 0.
	if (count == 0)
		block.insert(block.end(), kSeparatorSize, 0xFF);
	// Must be taken before the last eight bytes are appended, as it covers the infos and
	// separators but neither itself nor the closing zero.
	const uint32_t checksum = infoChecksum(block.data() + tableStart, block.size() - tableStart);
	append32(block, checksum);
	append32(block, 0);

	// The table's place is known only now. Its size includes the eight bytes of checksum and
	// closing zero, which readTableBounds takes off again.
	put32(block, 0xBC, static_cast<uint32_t>(tableStart));
	put32(block, 0xC0, static_cast<uint32_t>(block.size() - tableStart));
	return block;
}

namespace
{

// Where a block's data lies: one entry per resource, in the index's order.
struct Entry {
	uint32_t offset, size;
};

// The header's count of resources, once the header and the index section's place agree.
uint32_t readHeader(const Bytes &block, uint32_t *indexSize)
{
	if (block.u32(0x00) != kMagic)
		throw Error("no resource block magic");
	const uint32_t count = block.u32(0x04);
	if (count > kMaxResources)
		throw Error("resource count " + std::to_string(count) + " is over " +
		            std::to_string(kMaxResources));
	const uint32_t indexOffset = block.u32(0x08);
	const uint32_t adminSize = block.u32(0x0C);
	if (indexOffset != kIndexOffset || block.u32(indexOffset) != kIndexOffset)
		throw Error("index section offset is not 0x44");
	*indexSize = block.u32(0x48);
	if (*indexSize < kEntriesOffset - kIndexOffset || adminSize != kIndexOffset + *indexSize ||
	    block.u32(0x50) != adminSize)
		throw Error("index section size and admin size do not agree");
	// An index size near the 32-bit limit could wrap in the sum above; this check refuses it, so
	// readEntries can rely on the section lying inside the block.
	block.need(indexOffset, *indexSize);
	return count;
}

// The index's entries, which run until the first that holds the fill pattern (which may be past
// count), each inside the block; as many as count.
std::vector<Entry> readEntries(const Bytes &block, uint32_t indexSize, uint32_t count)
{
	std::vector<Entry> entries;
	for (uint32_t at = kEntriesOffset; at + 12 <= kIndexOffset + indexSize; at += 12) {
		// All three words must match, because a real row may share some of them: its third word,
		// for one, is not checked here.
		if (block.u32(at) == patternAt(at) && block.u32(at + 4) == patternAt(at + 4) &&
		    block.u32(at + 8) == patternAt(at + 8))
			break;
		const Entry entry{block.u32(at), block.u32(at + 4)};
		// Checking the range here is what lets parseBlock copy the data through at without a
		// further check.
		block.need(entry.offset, entry.size);
		entries.push_back(entry);
	}
	if (entries.size() != count)
		throw Error("the index holds " + std::to_string(entries.size()) +
		            " entries, the header counts " + std::to_string(count));
	return entries;
}

// The info table's start, and its end before the checksum, once the checksum holds.
uint64_t readTableBounds(const Bytes &block, uint64_t *tableEnd)
{
	const uint32_t tableOffset = block.u32(0xBC);
	const uint32_t tableSize = block.u32(0xC0);
	// The checksum and the closing word take eight bytes; a smaller size would make the end
	// computed below fall before the table's start.
	if (tableSize < 8)
		throw Error("info table too short");
	block.need(tableOffset, tableSize);
	*tableEnd = uint64_t(tableOffset) + tableSize - 8;
	const uint32_t stored = block.u32(*tableEnd);
	const uint32_t computed = infoChecksum(block.at(tableOffset), *tableEnd - tableOffset);
	if (stored != computed)
		throw Error("info table checksum " + std::to_string(stored) + " should be " +
		            std::to_string(computed));
	return tableOffset;
}

// The info of one type block, from at (past its type) to its separator: each resource's id and
// name, into its row of resources, which no other info may describe. Gives where the separator
// lies.
uint64_t readTypeBlock(const Bytes &block, uint64_t at, uint64_t tableEnd, uint32_t type,
                       std::vector<Resource> &resources, std::vector<bool> &described)
{
	const uint32_t count = static_cast<uint32_t>(resources.size());
	for (;;) {
		// Eight bytes are enough for a separator, but an info's fixed part has ten. Its name size
		// may thus be read up to two bytes past tableEnd, still within the table's last eight
		// bytes, and the check after at += 10 then refuses it.
		if (at + kSeparatorSize > tableEnd)
			throw Error("info table ends inside a type block");
		if (isSeparator(block, at))
			return at;
		const int32_t id = static_cast<int32_t>(block.u32(at));
		const uint32_t index = block.u32(at + 4);
		const uint16_t nameSize = block.u16(at + 8);
		at += 10;
		if (at + nameSize > tableEnd)
			throw Error("resource name runs past the info table");
		// Index 0 must be refused before the lookup, since index - 1 would wrap. A repeated index
		// would overwrite a row already filled.
		if (index < 1 || index > count || described[index - 1])
			throw Error("info names index " + std::to_string(index) + " of " +
			            std::to_string(count));
		Resource &resource = resources[index - 1];
		described[index - 1] = true;
		resource.type = type;
		resource.id = id;
		if (nameSize > 0) {
			if (block.at(at)[nameSize - 1] != 0)
				throw Error("resource name without its NUL");
			// Copies by length and leaves the final NUL out, so a stored size of 5 gives a name of
			// 4 bytes.
			resource.name.assign(reinterpret_cast<const char *>(block.at(at)), nameSize - 1);
		}
		at += nameSize;
	}
}

// The info table: a type block per type, each closed by a separator; every resource described
// once.
void readInfo(const Bytes &block, std::vector<Resource> &resources)
{
	const uint32_t count = static_cast<uint32_t>(resources.size());
	uint64_t tableEnd = 0;
	const uint64_t tableOffset = readTableBounds(block, &tableEnd);
	std::vector<bool> described(count, false);
	uint64_t at = tableOffset;
	while (at < tableEnd) {
		if (isSeparator(block, at)) {
			// A separator where a type would stand is an empty block, allowed only as the
			// whole table of a block without resources.
			if (count != 0 || at != tableOffset || at + kSeparatorSize != tableEnd)
				throw Error("empty type block in the info table");
			at += kSeparatorSize;
			continue;
		}
		const uint32_t type = block.u32(at);
		// The returned position is that of the separator, so stepping over it reaches the next
		// type or the table's end.
		at = readTypeBlock(block, at + 4, tableEnd, type, resources, described) + kSeparatorSize;
	}
	if (at != tableEnd)
		throw Error("info table overruns its size");
	// Ensures that no resource goes out with the default type and id.
	for (uint32_t i = 0; i < count; i++)
		if (!described[i])
			throw Error("resource " + std::to_string(i + 1) + " has no info");
}

} // namespace

std::vector<Resource> parseBlock(const std::vector<uint8_t> &bytes)
{
	Bytes block(bytes, "the resource block");
	uint32_t indexSize = 0;
	const uint32_t count = readHeader(block, &indexSize);
	const std::vector<Entry> entries = readEntries(block, indexSize, count);
	// Sized before readInfo, which takes the count from it and fills rows by index; the data is
	// then added to the same rows.
	std::vector<Resource> resources(count);
	readInfo(block, resources);
	for (uint32_t i = 0; i < count; i++) {
		const uint8_t *data = block.at(entries[i].offset);
		resources[i].data.assign(data, data + entries[i].size);
	}
	return resources;
}

std::vector<uint8_t> withResources(const std::vector<uint8_t> &image,
                                   const std::vector<Resource> &resources)
{
	const Placement place = placeBlock(image);
	// Must come before the copy, whose end iterator would otherwise lie past the image. A
	// truncated ELF file ends up here.
	if (place.imageEnd > image.size())
		throw Error("the ELF headers reach past the end of the file (" +
		            std::to_string(place.imageEnd) + " > " + std::to_string(image.size()) + ")");
	// Copying stops at the end the headers account for, so whatever followed it, an older block
	// included, is dropped.
	std::vector<uint8_t> result(image.begin(), image.begin() + place.imageEnd);
	result.resize(place.blockStart, 0);
	const std::vector<uint8_t> block = buildBlock(resources);
	result.insert(result.end(), block.begin(), block.end());
	return result;
}

std::vector<Resource> resourcesOf(const std::vector<uint8_t> &image)
{
	const Placement place = placeBlock(image);
	// Anything beyond this point is taken to be a block, so a file with other trailing bytes gets
	// an Error from parseBlock rather than an empty list.
	if (place.blockStart >= image.size())
		return {};
	return parseBlock(std::vector<uint8_t>(image.begin() + place.blockStart, image.end()));
}

uint32_t typeFromText(const std::string &text)
{
	if (text.size() != 4)
		throw Error("a type code has four characters: " + text);
	uint32_t type = 0;
	// The unsigned type matters: a byte of 0x80 or more in a signed char would extend its sign and
	// set all the bits above it.
	for (unsigned char c : text)
		type = (type << 8) | c;
	return type;
}

// The inverse of typeFromText, from the top byte down; bytes that can't be printed are passed on
// as they are.
std::string typeText(uint32_t type)
{
	std::string text;
	for (int shift = 24; shift >= 0; shift -= 8)
		text.push_back(static_cast<char>((type >> shift) & 0xFF));
	return text;
}

std::vector<uint8_t> readFile(const std::string &path)
{
	const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		throw Error("open " + path + ": " + std::strerror(errno));
	std::vector<uint8_t> bytes;
	uint8_t buffer[65536];
	for (;;) {
		const ssize_t got = ::read(fd, buffer, sizeof buffer);
		if (got < 0) {
			if (errno == EINTR)
				continue;
			// Saved first because close may change errno.
			const int saved = errno;
			::close(fd);
			throw Error("read " + path + ": " + std::strerror(saved));
		}
		if (got == 0)
			break;
		bytes.insert(bytes.end(), buffer, buffer + got);
	}
	::close(fd);
	return bytes;
}

void writeFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
	// Neither creates nor empties the file: it must exist already, and it keeps its inode and
	// permissions.
	const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
	if (fd < 0)
		throw Error("open " + path + " for writing: " + std::strerror(errno));
	size_t done = 0;
	while (done < bytes.size()) {
		// May write less than asked; the loop goes on from done, which is both the position in
		// bytes and the one in the file.
		const ssize_t put = ::pwrite(fd, bytes.data() + done, bytes.size() - done, done);
		if (put < 0) {
			if (errno == EINTR)
				continue;
			const int saved = errno;
			::close(fd);
			throw Error("write " + path + ": " + std::strerror(saved));
		}
		done += static_cast<size_t>(put);
	}
	// Removes the old tail when the new contents are shorter, for example after a smaller resource
	// block replaced a larger one.
	if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
		const int saved = errno;
		::close(fd);
		throw Error("cut off " + path + ": " + std::strerror(saved));
	}
	// Some file systems report a failed write only on close, so its result counts too.
	if (::close(fd) != 0)
		throw Error("close " + path + ": " + std::strerror(errno));
}

} // namespace rsrc
