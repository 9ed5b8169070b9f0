// rsrc-write and rsrc-list on real files: a copy of a built program stands in for an image.
#include "resources.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// The status is the exit code, 128 for a program that did not end by exiting, such as one killed
// by a signal, or -1 where no pipe could be opened. The output holds standard output and standard
// error together.
struct Result {
	int status;
	std::string output;
};

// Arguments are quoted for the shell; the scratch paths hold no quote.
Result run(const std::vector<std::string> &argv)
{
	std::string command;
	// The quotes also keep an empty argument as an argument, which the unnamed resource below
	// depends on.
	for (const std::string &arg : argv)
		command += "'" + arg + "' ";
	command += "2>&1";
	Result result{-1, ""};
	FILE *pipe = ::popen(command.c_str(), "r");
	if (pipe == nullptr)
		return result;
	char buffer[512];
	// Read to the end before pclose waits, or a program that fills the pipe could block for good.
	while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
		result.output += buffer;
	const int status = ::pclose(pipe);
	result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
	return result;
}

// Each test gets a scratch folder with its own copy of the reader program, so that writing
// resources never touches the built one.
class Tools : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// mkdtemp writes the chosen name over the X's, so this has to be a writable array.
		char pattern[] = "/tmp/rsrc-test-XXXXXX";
		ASSERT_NE(::mkdtemp(pattern), nullptr);
		fFolder = pattern;
		fImage = fFolder + "/image";
		std::ifstream in(RSRC_LIST, std::ios::binary);
		std::ofstream out(fImage, std::ios::binary);
		out << in.rdbuf();
		// Closing flushes the copy, which the tools then read from disk.
		out.close();
		// The stream creates a file without execute permission, but a test runs the copy later.
		ASSERT_EQ(::chmod(fImage.c_str(), 0755), 0);
	}
	void TearDown() override { run({"rm", "-rf", fFolder}); }

	std::string fFolder;
	std::string fImage;
};

const char kTypeLine[] = "'MIMS' 2 \"BEOS:TYPE\" 35 \"application/x-vnd.Be-elfexecutable\\0\"\n";

TEST_F(Tools, WriteListAndRewrite)
{
	const std::vector<uint8_t> original = rsrc::readFile(fImage);
	const uint64_t start = rsrc::placeBlock(original).blockStart;

	EXPECT_EQ(run({RSRC_LIST, fImage}).output, "") << "a plain program has no resources";

	// Arguments after the image come in fours: type, id, name and text. The text is stored with a
	// closing NUL, so its 15 characters are listed as 16.
	Result wrote =
	    run({RSRC_WRITE, fImage, "TEXT", "7", "note", "a \"quoted\" text", "BIN!", "-1", "", "x"});
	ASSERT_EQ(wrote.status, 0) << wrote.output;
	EXPECT_EQ(run({RSRC_LIST, fImage}).output,
	          "'TEXT' 7 \"note\" 16 \"a \\\"quoted\\\" text\\0\"\n'BIN!' -1 \"\" 2 \"x\\0\"\n");

	// Without any resource arguments the tool writes the executable's type, in place of the two
	// resources from before.
	wrote = run({RSRC_WRITE, fImage});
	ASSERT_EQ(wrote.status, 0) << wrote.output;
	EXPECT_EQ(run({RSRC_LIST, fImage}).output, kTypeLine);
	const std::vector<uint8_t> typed = rsrc::readFile(fImage);
	EXPECT_EQ(typed.size(), start + 2039) << "the longer block before was not cut off";
	EXPECT_TRUE(std::equal(original.begin(), original.end(), typed.begin()));

	// The program still runs with the block after it.
	EXPECT_EQ(run({fImage, "--help"}).status, 0);
}

TEST_F(Tools, ErrorsLeaveTheFileAlone)
{
	const std::string text = fFolder + "/text";
	std::ofstream(text) << std::string(100, 'a');
	struct Case {
		std::vector<std::string> argv;
		int status;
	};
	// Status 1 stands for input that cannot be used, such as a file that is no ELF image or a type
	// of the wrong length; status 2 stands for a malformed command line, such as an id that is no
	// number or an incomplete group of four.
	const Case cases[] = {
	    {{RSRC_WRITE, text}, 1},
	    {{RSRC_WRITE, fFolder + "/missing"}, 1},
	    {{RSRC_WRITE, fImage, "TOOLONG", "1", "n", "d"}, 1},
	    {{RSRC_WRITE, fImage, "TEXT", "one", "n", "d"}, 2},
	    {{RSRC_WRITE, fImage, "TEXT", "1", "n"}, 2},
	    {{RSRC_WRITE}, 2},
	    {{RSRC_LIST, text}, 1},
	    {{RSRC_LIST}, 2},
	};
	const std::vector<uint8_t> image = rsrc::readFile(fImage);
	for (const Case &c : cases) {
		const Result result = run(c.argv);
		EXPECT_EQ(result.status, c.status) << c.argv.back() << ": " << result.output;
		EXPECT_NE(result.output, "") << "no message for " << c.argv.back();
	}
	EXPECT_EQ(rsrc::readFile(text), std::vector<uint8_t>(100, 'a'));
	EXPECT_EQ(rsrc::readFile(fImage), image);

	// A damaged block is reported, not listed.
	ASSERT_EQ(run({RSRC_WRITE, fImage}).status, 0);
	std::vector<uint8_t> damaged = rsrc::readFile(fImage);
	// The last 16 bytes are the eight 0xFF bytes, the checksum and the zero word, and the 10 bytes
	// of the name lie before them. Twenty from the end is the Y of "BEOS:TYPE", which becomes an
	// X.
	damaged[damaged.size() - 20] ^= 0x01; // a byte of the resource's name
	rsrc::writeFile(fImage, damaged);
	const Result listed = run({RSRC_LIST, fImage});
	EXPECT_EQ(listed.status, 1);
	// The message has to name the checksum, which shows that this check caught the damage and not
	// another one.
	EXPECT_NE(listed.output.find("checksum"), std::string::npos) << listed.output;
}

} // namespace
