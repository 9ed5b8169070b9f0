// Crushlet's profile: its product word, its archive suffix, its archiver command line, its method
// texts and whether a failed archive is removed (its CMakeLists.txt gives the build the rest).
#ifndef PROFILE_H
#define PROFILE_H

#define PRODUCT_WORD "Crushlet"
// The version is the project's, the same in every deliverable.
#include "ProductVersion.h"

// The first candidate name and the numbered ones after it (base name, then counter).
#define FIRST_CANDIDATE_FORMAT "%s.tgz"
#define NUMBERED_CANDIDATE_FORMAT "%s.%d.tgz"

#define METHOD_DIRECTORY "tar_gzip directory recursively"
#define METHOD_FILE "tar_gzip single file"

// The entry's name, one quoted shell word, then the descriptor of the archive that the add-on has
// made: tar's archive goes through gzip into it, which the shell opens through that descriptor,
// never by the archive's name. The command succeeds only when both tar and gzip do, so that a
// failing tar never passes for success behind gzip, and it runs no process but the shell, tar and
// gzip. A shell with pipefail gets that from the plain pipe. Without it the shell makes the pipe
// itself, out of an empty here-document that it opens again for writing, and waits for gzip, which
// reads it in the background, apart from tar; a shell whose here-document is no pipe refuses. tar
// would decode backslash escapes in the name it is given and archive another entry, so it takes the
// name as it is. tar takes options from TAR_OPTIONS and gzip from GZIP, and a function exported
// into the shell could take the place of a tool or a built-in the command calls: neither may
// change what a run does.
#define COMMAND_FORMAT                                                                             \
	"unset TAR_OPTIONS GZIP; unset -f tar gzip command test wait echo\n"                           \
	"n=%s a=/dev/fd/%d\n"                                                                          \
	"if command set -o pipefail 2>/dev/null; then\n"                                               \
	"tar cvf - --no-unquote \"$n\" | gzip -9 -c >\"$a\"\n"                                         \
	"else\n"                                                                                       \
	"exec 3<<'E'\n"                                                                                \
	"E\n"                                                                                          \
	"test -p /dev/fd/3 || { echo 'sh: no pipe for tar and gzip' >&2; exit 125; }\n"                \
	"exec 4>/dev/fd/3\n"                                                                           \
	"gzip -9 -c <&3 >\"$a\" 3<&- 4>&- &\n"                                                         \
	"exec 3<&-\n"                                                                                  \
	"tar cvf - --no-unquote \"$n\" >&4 4>&-\n"                                                     \
	"t=$?\n"                                                                                       \
	"exec 4>&-\n"                                                                                  \
	"wait $! && test $t = 0\n"                                                                     \
	"fi"

// What a failed tar or gzip wrote stays, as the command always left it.
#define REMOVE_FAILED_ARCHIVE 0

#endif
