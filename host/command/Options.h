// The host's command line: one table of options, from which getopt's table, the help text, the
// manual page and the test of what shapes a run all come.
#ifndef HOST_OPTIONS_H
#define HOST_OPTIONS_H

#include <SupportDefs.h>

#include <string>
#include <vector>

namespace host
{

// What the command line asks for.
struct Command {
	std::string mode; // "--list", "--integrate", ...; empty for a run
	bool files = false;
	const char *filesFrom = nullptr; // where more paths come from: a file, or "-"
	bool nulEnded = false;           // its paths end with NUL
	uint32 keys = 0;
	std::vector<int32> answers;
	const char *journal = nullptr;
	bool screenGiven = false;
	int32 screenWidth = 1024;
	int32 screenHeight = 768;
	const char *display = nullptr;
	bool powerOff = false;
	int runOptions = 0; // options that shape a run, which no other mode takes
	std::vector<std::string> operands;
};

// Reads the command line; --help and --version print and exit, a mistyped one exits with 2.
Command parse(int argc, char **argv);

// What --help prints.
std::string helpText();

// The manual page tracker-host(1), in the man macros: the help text, laid out for man.
std::string manualPage();

} // namespace host

#endif
