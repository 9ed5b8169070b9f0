// The resource block: its layout byte for byte, its place after ELF images, and the reader's
// checks.
#include "resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

typedef std::vector<uint8_t> Bytes;

// Stores the low size bytes of value with the lowest first, so 0x444F1000 becomes 00 10 4F 44. A
// write past the end grows the buffer with zeros, while one inside it overwrites what was there.
void put(Bytes &bytes, size_t offset, uint64_t value, int size)
{
	if (bytes.size() < offset + size)
		bytes.resize(offset + size, 0);
	for (int i = 0; i < size; i++)
		bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The counterpart of put for four bytes: it starts at the highest byte and shifts down to the
// lowest. An offset past the end throws from at() and fails the test instead of reading foreign
// memory.
uint32_t word(const Bytes &bytes, size_t offset)
{
	uint32_t value = 0;
	for (int i = 3; i >= 0; i--)
		value = (value << 8) | bytes.at(offset + i);
	return value;
}

// The block of the one resource of every image, laid out field by field from the worked
// example of the format's description (R = 0x1000 there; offsets here are from R).
Bytes workedExample()
{
	const uint32_t pattern[3] = {0xFFFFFFFF, 0x3E9, 0};
	Bytes block(0x7F7, 0);
	// The filler goes in first and the fields are written over it, so words that no field claims
	// keep the pattern. The word is picked by its offset in the block, not by its distance from
	// 0x44: 0x4C / 4 = 19 and 19 % 3 = 1 give 0x3E9.
	for (size_t at = 0x44; at < 0x7AC; at += 4)
		put(block, at, pattern[(at / 4) % 3], 4);
	put(block, 0x000, 0x444F1000, 4);
	put(block, 0x004, 1, 4);
	put(block, 0x008, 0x44, 4);
	put(block, 0x00C, 0x644, 4);
	put(block, 0x044, 0x44, 4);
	put(block, 0x048, 0x600, 4);
	put(block, 0x050, 0x644, 4);
	put(block, 0x054, 0x168, 4);
	// The info table's entry: 0x7CF + 0x28 = 0x7F7, so the table runs to the very end of the
	// block.
	put(block, 0x0BC, 0x7CF, 4);
	put(block, 0x0C0, 0x28, 4);
	// The data's entry: 0x7AC + 0x23 = 0x7CF, so the info table follows the data with no padding.
	put(block, 0x0C8, 0x7AC, 4);
	put(block, 0x0CC, 0x23, 4);
	put(block, 0x0D0, 0, 4);
	const char data[] = "application/x-vnd.Be-elfexecutable";
	// The array's size includes the closing NUL, which makes the 35 bytes that the entry at 0x0CC
	// announces.
	std::memcpy(&block[0x7AC], data, sizeof data);
	// The type is a little-endian number, so 'MIMS' lies reversed in the file as SMIM. The id 2
	// follows, and the final 10 is the length of the name with its NUL.
	const uint8_t info[] = {0x53, 0x4D, 0x49, 0x4D, 2, 0, 0, 0, 1, 0, 0, 0, 10, 0};
	std::memcpy(&block[0x7CF], info, sizeof info);
	std::memcpy(&block[0x7DD], "BEOS:TYPE", 10);
	// Eight 0xFF bytes close the table: the separator after the run of one type, then the end
	// mark. The checksum behind them covers the 32 bytes from 0x7CF up to 0x7EF.
	std::memset(&block[0x7E7], 0xFF, 8);
	put(block, 0x7EF, 0x08F10AE4, 4);
	put(block, 0x7F3, 0, 4);
	return block;
}

TEST(ResourceBlock, TheExecutableTypeIsTheWorkedExampleByteForByte)
{
	const Bytes block = rsrc::buildBlock({rsrc::executableType()});
	ASSERT_EQ(block.size(), 2039u);
	const Bytes expected = workedExample();
	// Both sizes are 2039 by now, so indexing block is within bounds, and stopping at the first
	// difference names its offset.
	for (size_t at = 0; at < expected.size(); at++)
		ASSERT_EQ(block[at], expected[at]) << "at offset 0x" << std::hex << at;

	// Spot values that the description gives outright, beside the field layout.
	EXPECT_EQ(word(block, 0x4C), 0x3E9u);
	EXPECT_EQ(word(block, 0x58), 0x3E9u);
	EXPECT_EQ(word(block, 0x5C), 0u);
	EXPECT_EQ(word(block, 0x60), 0xFFFFFFFFu);
	EXPECT_EQ(word(block, 0xC4), 0x3E9u);
	EXPECT_EQ(word(block, 0xD4), 0u);
	EXPECT_EQ(word(block, 0x640), 0x3E9u);
	EXPECT_EQ(word(block, 0x644), 0u);
	EXPECT_EQ(word(block, 0x7A8), 0x3E9u);
}

TEST(ResourceBlock, ChecksumAddsBigEndianWordsWithLeftoversLow)
{
	// The same 32 bytes as in the worked example. The sum wraps at 32 bits: the first six words
	// give 0x08F10AE6, and each 0xFFFFFFFF takes one away, which leaves 0x08F10AE4.
	const uint8_t table[] = {0x53, 0x4D, 0x49, 0x4D, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
	                         0x00, 0x0A, 0x00, 0x42, 0x45, 0x4F, 0x53, 0x3A, 0x54, 0x59, 0x50,
	                         0x45, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
	EXPECT_EQ(rsrc::infoChecksum(table, sizeof table), 0x08F10AE4u);
	// The two bytes left after the last whole word count as 0xABCD, not as 0xABCD0000.
	const uint8_t leftover[] = {0x00, 0x00, 0x00, 0x01, 0xAB, 0xCD};
	EXPECT_EQ(rsrc::infoChecksum(leftover, sizeof leftover), 0x1u + 0xABCDu);
}

rsrc::Resource resource(const char *type, int32_t id, const std::string &name, const Bytes &data)
{
	rsrc::Resource r;
	r.type = rsrc::typeFromText(type);
	r.id = id;
	r.name = name;
	r.data = data;
	return r;
}

void expectSame(const std::vector<rsrc::Resource> &got, const std::vector<rsrc::Resource> &want)
{
	// A failed ASSERT leaves only this helper, which protects the indexing below; the calling test
	// carries on.
	ASSERT_EQ(got.size(), want.size());
	for (size_t i = 0; i < want.size(); i++) {
		// Types are compared as text so that a failure shows the four letters and not a number.
		EXPECT_EQ(rsrc::typeText(got[i].type), rsrc::typeText(want[i].type)) << "resource " << i;
		EXPECT_EQ(got[i].id, want[i].id) << "resource " << i;
		EXPECT_EQ(got[i].name, want[i].name) << "resource " << i;
		EXPECT_EQ(got[i].data, want[i].data) << "resource " << i;
	}
}

TEST(ResourceBlock, TypeRunsUnnamedAndEmptyResourcesReadBackInOrder)
{
	// Two runs of 'MIMS' around an 'ICON' run: three type blocks in the info table.
	const std::vector<rsrc::Resource> resources = {
	    resource("MIMS", 2, "BEOS:TYPE", {'a', 0}),
	    resource("MIMS", -7, "", {1, 2, 3}),
	    resource("ICON", 101, "BEOS:L:STD_ICON", Bytes(1024, 0x55)),
	    resource("MIMS", 0, "last", {}),
	};
	const Bytes block = rsrc::buildBlock(resources);
	expectSame(rsrc::parseBlock(block), resources);

	// The table: type, 2 infos, separator, type, info, separator, type, info, separator, end.
	const size_t table = word(block, 0xBC);
	// The data lies end to end without padding, and the empty last resource adds nothing: 2 + 3 +
	// 1024 bytes after 0x7AC.
	EXPECT_EQ(table, 0x7ACu + 2 + 3 + 1024);
	EXPECT_EQ(word(block, 0xC0), block.size() - table);
	EXPECT_EQ(word(block, table), rsrc::typeFromText("MIMS"));
	// The type takes 4 bytes. An info takes 10 plus its name with the NUL, so "BEOS:TYPE" needs
	// 20, and an unnamed resource needs 10 as it stores no NUL at all.
	EXPECT_EQ(word(block, table + 4 + 20 + 10), 0xFFFFFFFFu); // after "BEOS:TYPE" and the unnamed
}

TEST(ResourceBlock, IndexGrowsInStepsOf0x600)
{
	// 117 entries fit the first 0x600 bytes; the 118th needs the next step.
	for (size_t count : {size_t(117), size_t(118)}) {
		std::vector<rsrc::Resource> resources;
		for (size_t i = 0; i < count; i++)
			resources.push_back(resource("LONG", static_cast<int32_t>(i), "", {uint8_t(i)}));
		const Bytes block = rsrc::buildBlock(resources);
		const uint32_t indexSize = count <= 117 ? 0x600 : 0xC00;
		EXPECT_EQ(word(block, 0x48), indexSize) << count;
		EXPECT_EQ(word(block, 0x0C), 0x44 + indexSize) << count;
		// The info table's fixed area of 0x168 bytes moves up with the index, so the first data
		// lies at 0x7AC for 117 resources and at 0xDAC for 118.
		EXPECT_EQ(word(block, 0xC8), 0x44 + indexSize + 0x168) << count; // the first data
		expectSame(rsrc::parseBlock(block), resources);
	}
}

TEST(ResourceBlock, ReaderRejectsDamagedBlocks)
{
	struct Case {
		const char *what;
		size_t offset; // where the damage is done
		uint32_t value;
	};
	// Each case changes one word of a valid block. The name case writes 0x534F4542, which is
	// "BEOS" read as a little-endian word, plus one, so only the B turns into a C and the layout
	// stays intact. The data case claims 0x800 bytes from 0x7AC, well past the end at 0x7F7.
	const Case cases[] = {
	    {"magic", 0x00, 0x12345678},
	    {"count above the entries", 0x04, 2},
	    {"count over 10000", 0x04, 10001},
	    {"index offset", 0x44, 0x48},
	    {"admin size", 0x0C, 0x640},
	    {"a name byte, so the checksum is off", 0x7DD, 0x534F4542 + 1},
	    {"info table reaching past the block", 0xC0, 0x1000},
	    {"data reaching past the block", 0xCC, 0x800},
	};
	for (const Case &c : cases) {
		// A fresh block for each case, so that no damage carries over and hides whether the next
		// is noticed.
		Bytes block = rsrc::buildBlock({rsrc::executableType()});
		put(block, c.offset, c.value, 4);
		EXPECT_THROW(rsrc::parseBlock(block), rsrc::Error) << c.what;
	}
	Bytes cut = rsrc::buildBlock({rsrc::executableType()});
	// Five bytes take away the final zero word and the last byte of the checksum.
	cut.resize(cut.size() - 5);
	EXPECT_THROW(rsrc::parseBlock(cut), rsrc::Error) << "block cut short";
}

// A synthetic ELF file: header, program headers and section headers, sized by the largest
// offset that any of them names.
struct Segment {
	uint32_t type;
	uint64_t offset, filesz, align;
};
struct Section {
	uint32_t type;
	uint64_t offset, size;
};

// The caller gives fileSize, and it must cover the ELF header and both tables, because the memset
// below clears that much without growing the buffer.
Bytes elfImage(bool is64, const std::vector<Segment> &segments,
               const std::vector<Section> &sections, uint64_t fileSize)
{
	// The header and entry sizes that the ELF format fixes for each class.
	const uint64_t ehsize = is64 ? 64 : 52;
	const uint64_t phentsize = is64 ? 56 : 32;
	const uint64_t shentsize = is64 ? 64 : 40;
	// An absent table has offset 0. Otherwise the program headers follow the ELF header at once,
	// and the section headers follow them.
	const uint64_t phoff = segments.empty() ? 0 : ehsize;
	const uint64_t shoff = sections.empty() ? 0 : ehsize + phentsize * segments.size();
	Bytes image(fileSize, 0xAA); // content that must survive up to E
	// Header fields that are not set below must read as zero and not as the 0xAA filler.
	std::memset(image.data(), 0,
	            ehsize + phentsize * segments.size() + shentsize * sections.size());
	std::memcpy(image.data(),
	            "\x7f"
	            "ELF",
	            4);
	// Byte 4 is the ELF class, 2 for 64 bits and 1 for 32; byte 5 set to 1 means little-endian,
	// which fits the order that put writes.
	image[4] = is64 ? 2 : 1;
	image[5] = 1;
	image[6] = 1;
	put(image, is64 ? 0x20 : 0x1C, phoff, is64 ? 8 : 4);
	put(image, is64 ? 0x28 : 0x20, shoff, is64 ? 8 : 4);
	put(image, is64 ? 0x34 : 0x28, ehsize, 2);
	put(image, is64 ? 0x36 : 0x2A, phentsize, 2);
	put(image, is64 ? 0x38 : 0x2C, segments.size(), 2);
	put(image, is64 ? 0x3A : 0x2E, shentsize, 2);
	put(image, is64 ? 0x3C : 0x30, sections.size(), 2);
	for (size_t i = 0; i < segments.size(); i++) {
		const size_t at = phoff + i * phentsize;
		const Segment &s = segments[i];
		put(image, at, s.type, 4);
		// The two classes order these fields differently: ELF64 has the flags right after the
		// type, which moves the offset from 4 to 8.
		put(image, at + (is64 ? 0x08 : 0x04), s.offset, is64 ? 8 : 4);
		put(image, at + (is64 ? 0x20 : 0x10), s.filesz, is64 ? 8 : 4);
		put(image, at + (is64 ? 0x30 : 0x1C), s.align, is64 ? 8 : 4);
	}
	for (size_t i = 0; i < sections.size(); i++) {
		const size_t at = shoff + i * shentsize;
		const Section &s = sections[i];
		// The type comes second in both classes, after the four bytes of the name's index.
		put(image, at + 4, s.type, 4);
		put(image, at + (is64 ? 0x18 : 0x10), s.offset, is64 ? 8 : 4);
		put(image, at + (is64 ? 0x20 : 0x14), s.size, is64 ? 8 : 4);
	}
	return image;
}

const uint32_t PT_NULL = 0, PT_LOAD = 1, SHT_NULL = 0, SHT_PROGBITS = 1, SHT_NOBITS = 8;

TEST(ResourcePlacement, BlockStartsAtTheImageEndRoundedUpByElfClass)
{
	struct Case {
		const char *what;
		bool is64;
		std::vector<Segment> segments;
		std::vector<Section> sections;
		// The bytes to build, then the imageEnd and blockStart to expect. In every case fileSize
		// equals end, so the bare image has nothing behind it.
		uint64_t fileSize, end, start;
	};
	// ELF64 rounds the end up to 8 whatever p_align says: 0x1001 gives 0x1008. ELF32 rounds up to
	// the largest p_align, but at least to 32: 0x1234 with 0x1000 gives 0x2000, and 0x141 with 4
	// gives 0x160. The end is the furthest byte of any header table, segment or section: one
	// segment and two sections put the section table at 0x78, so it ends at 0xF8.
	const Case cases[] = {
	    {"ELF64 header alone", true, {}, {}, 64, 64, 64},
	    {"ELF64 data past the headers, 8-byte step",
	     true,
	     {{PT_LOAD, 0, 0x1001, 0x1000}},
	     {},
	     0x1001,
	     0x1001,
	     0x1008},
	    {"ELF64 ignores p_align",
	     true,
	     {{PT_LOAD, 0x100, 0xF04, 0x200000}},
	     {},
	     0x1004,
	     0x1004,
	     0x1008},
	    {"ELF64 section table last",
	     true,
	     {{PT_LOAD, 0, 0x70, 0x1000}},
	     {{SHT_NULL, 0, 0}, {SHT_PROGBITS, 0x40, 0x10}},
	     0xF8,
	     0x78 + 2 * 64,
	     0xF8},
	    {"ELF64 section data last", true, {}, {{SHT_PROGBITS, 0x300, 0x13}}, 0x313, 0x313, 0x318},
	    {"ELF64 PT_NULL, SHT_NULL and SHT_NOBITS count for nothing",
	     true,
	     {{PT_NULL, 0x9000, 0x9000, 8}, {PT_LOAD, 0, 0x400, 8}},
	     {{SHT_NULL, 0x8000, 0x8000}, {SHT_NOBITS, 0x400, 0x100000}},
	     0x400,
	     0x400,
	     0x400},
	    {"ELF32 largest p_align",
	     false,
	     {{PT_LOAD, 0, 0x1234, 0x1000}, {PT_LOAD, 0, 4, 4}},
	     {},
	     0x1234,
	     0x1234,
	     0x2000},
	    {"ELF32 at least 32", false, {{PT_LOAD, 0, 0x141, 4}}, {}, 0x141, 0x141, 0x160},
	    {"ELF32 no program headers: 32",
	     false,
	     {},
	     {{SHT_PROGBITS, 0x34, 0x21}},
	     0x5C,
	     0x34 + 40,
	     0x60},
	    {"ELF32 PT_NULL's alignment does not count",
	     false,
	     {{PT_NULL, 0, 0, 0x10000}, {PT_LOAD, 0, 0x41, 64}},
	     {},
	     0x74,
	     52 + 2 * 32,
	     0x80},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const Bytes image = elfImage(c.is64, c.segments, c.sections, c.fileSize);
		const rsrc::Placement place = rsrc::placeBlock(image);
		EXPECT_EQ(place.imageEnd, c.end);
		EXPECT_EQ(place.blockStart, c.start);

		const Bytes typed = rsrc::withResources(image, {rsrc::executableType()});
		// The 2039 bytes are the executable type's block; the size also shows that nothing follows
		// it.
		ASSERT_EQ(typed.size(), c.start + 2039);
		EXPECT_TRUE(std::equal(image.begin(), image.begin() + c.end, typed.begin()))
		    << "the image itself changed";
		for (uint64_t at = c.end; at < c.start; at++)
			EXPECT_EQ(typed[at], 0) << "gap byte " << at;
		EXPECT_EQ(word(typed, c.start), 0x444F1000u);
		// The headers are unchanged, so the reader works out the same start again from them,
		// although the file is longer now.
		expectSame(rsrc::resourcesOf(typed), {rsrc::executableType()});
		// A file that ends at R, or before, has no resources.
		EXPECT_TRUE(rsrc::resourcesOf(image).empty());
	}
}

TEST(ResourcePlacement, RewritingCutsOffTheOlderBlock)
{
	// The end 0x1000 is already a multiple of 8, so the block starts there without a gap.
	const Bytes image = elfImage(true, {{PT_LOAD, 0, 0x1000, 0x1000}}, {}, 0x1000);
	const Bytes large = rsrc::withResources(image, {resource("TEXT", 1, "big", Bytes(5000, 'x')),
	                                                resource("TEXT", 2, "", Bytes(10, 'y'))});
	// The first block must be longer than the second, or the rewrite would have no tail to cut
	// off.
	ASSERT_GT(large.size(), 0x1000u + 5000);
	const Bytes rewritten = rsrc::withResources(large, {rsrc::executableType()});
	// Writing over an older block has to give the same bytes as writing to the bare image, so
	// nothing of the old one may count as image.
	EXPECT_EQ(rewritten, rsrc::withResources(image, {rsrc::executableType()}));
	EXPECT_EQ(rewritten.size(), 0x1000u + 2039);
}

TEST(ResourcePlacement, RejectsWhatIsNoUsableElfImage)
{
	// Long enough for a whole ELF header, so it is the missing magic that has to be noticed.
	Bytes text(200, 'a');
	EXPECT_THROW(rsrc::placeBlock(text), rsrc::Error);
	Bytes shortFile = elfImage(true, {}, {}, 64);
	// The magic, class and byte order are still there, but the rest of the header is cut away.
	shortFile.resize(10);
	EXPECT_THROW(rsrc::placeBlock(shortFile), rsrc::Error);
	Bytes bigEndian = elfImage(true, {}, {}, 64);
	// The value 2 in byte 5 declares big-endian order.
	bigEndian[5] = 2;
	EXPECT_THROW(rsrc::placeBlock(bigEndian), rsrc::Error);
	// Headers that name bytes past the end of the file: nothing to append to.
	const Bytes truncated = elfImage(true, {{PT_LOAD, 0, 0x2000, 8}}, {}, 0x1000);
	EXPECT_THROW(rsrc::withResources(truncated, {rsrc::executableType()}), rsrc::Error);
}

} // namespace
