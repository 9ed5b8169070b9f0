// A built image carries exactly the executable's type, in a block at the offset of its ELF class.
#include "resources.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace
{

std::string imagePath()
{
	// An unset variable becomes the empty string, since building a std::string from null is
	// undefined; the first test then stops with its message.
	const char *image = std::getenv("RSRC_IMAGE");
	return image != nullptr ? image : "";
}

TEST(BuiltImage, EndsWithTheTypeBlockAtItsPlace)
{
	const std::string path = imagePath();
	ASSERT_FALSE(path.empty()) << "RSRC_IMAGE names no image";
	const std::vector<uint8_t> image = rsrc::readFile(path);
	const rsrc::Placement place = rsrc::placeBlock(image);
	// In a 64-bit image, where byte 4 is 2, the alignment must be 8; for the other class the value
	// is compared with itself, so nothing is pinned.
	EXPECT_EQ(place.alignment, image[4] == 2 ? 8u : place.alignment);
	EXPECT_EQ(place.blockStart % place.alignment, 0u);
	const std::vector<uint8_t> block = rsrc::buildBlock({rsrc::executableType()});
	// This has to stop the test, because the loop and the comparison below read up to blockStart
	// plus the block's size.
	ASSERT_EQ(image.size(), place.blockStart + block.size());
	for (uint64_t at = place.imageEnd; at < place.blockStart; at++)
		EXPECT_EQ(image[at], 0) << "gap byte " << at;
	EXPECT_TRUE(std::equal(block.begin(), block.end(), image.begin() + place.blockStart))
	    << "the block differs from the executable type's";
}

TEST(BuiltImage, ReaderListsTheOneTypeResource)
{
	const std::string command = std::string(RSRC_LIST) + " '" + imagePath() + "' 2>&1";
	FILE *pipe = ::popen(command.c_str(), "r");
	ASSERT_NE(pipe, nullptr);
	std::string output;
	char buffer[512];
	while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
		output += buffer;
	const int status = ::pclose(pipe);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
	// The size 35 counts the 34 characters and the closing NUL, which the reader prints as \0.
	EXPECT_EQ(output, "'MIMS' 2 \"BEOS:TYPE\" 35 \"application/x-vnd.Be-elfexecutable\\0\"\n");
}

} // namespace
