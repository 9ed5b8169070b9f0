// The host's messages on the standard error, and the usage.
#include "Report.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace host
{

// Sends each message to the standard error through one helper, after which its callers return,
// exit with a given status, or print the synopsis and exit with 2.
const char *const kProgram = "tracker-host";
extern const char kSynopsis[];

namespace
{

// Ends the line itself, so a format needs no newline.
void vreport(const char *format, va_list args)
{
	std::fprintf(stderr, "%s: ", kProgram);
	std::vfprintf(stderr, format, args);
	std::fputc('\n', stderr);
}

} // namespace

void warn(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	vreport(format, args);
	va_end(args);
}

void die(int status, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	vreport(format, args);
	va_end(args);
	// Flushes stdio, but the destructors of the callers' locals do not run.
	std::exit(status);
}

void usageError(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	// Not die(), which would exit before the synopsis is printed.
	vreport(format, args);
	va_end(args);
	std::fputs(kSynopsis, stderr);
	std::fprintf(stderr, "(%s --help tells more)\n", kProgram);
	std::exit(2);
}

} // namespace host
