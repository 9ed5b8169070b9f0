// The host's messages: each begins with the program's name and names the action and the object.
#ifndef HOST_REPORT_H
#define HOST_REPORT_H

namespace host
{

extern const char *const kProgram;

void warn(const char *format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void die(int status, const char *format, ...) __attribute__((format(printf, 2, 3)));
// A usage error: what is wrong, then the synopsis; exit status 2.
[[noreturn]] void usageError(const char *format, ...) __attribute__((format(printf, 1, 2)));

} // namespace host

#endif
