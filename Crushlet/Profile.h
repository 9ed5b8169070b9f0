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

// The entry's name, one quoted shell word. tar's archive goes through gzip onto the standard
// output, which is the archive that the add-on has made. The command succeeds only when both tar
// and gzip do, so that a failing tar never passes for success behind gzip, and it starts no
// program but tar and gzip, with nothing to wait for apart from the pipe. A shell with pipefail
// gets that from the plain pipe. Without it, a subshell runs tar and, when tar fails, signals the
// shell, which ends with status 2 once the pipe has ended; posh ends at any option it does not
// know, even behind `command`, so it is not asked. tar would decode backslash escapes in the name
// it is given and archive another entry, so it takes the name as it is. tar takes options from
// TAR_OPTIONS and gzip from GZIP, and a function exported into the shell could take the place of a
// tool or a built-in the command calls: neither may change what a run does.
#define COMMAND_FORMAT                                                                             \
	"unset TAR_OPTIONS GZIP; unset -f tar gzip command kill trap exit\n"                           \
	"n=%s\n"                                                                                       \
	"case ${POSH_VERSION+posh} in\n"                                                               \
	"'') if command set -o pipefail 2>/dev/null; then\n"                                           \
	"tar cvf - --no-unquote \"$n\" | gzip -9 -c\n"                                                 \
	"exit\n"                                                                                       \
	"fi ;;\n"                                                                                      \
	"esac\n"                                                                                       \
	"trap 'exit 2' USR1\n"                                                                         \
	"{ tar cvf - --no-unquote \"$n\" || kill -s USR1 $$; } | gzip -9 -c"

// Which lines of the archiver's standard error tell a failure: tar lists each name there too, and
// ends a failure with a line that says only that it failed.
#define IS_ERROR_LINE(line)                                                                        \
	((strncmp(line, "tar: ", 5) == 0 &&                                                            \
	  strcmp(line, "tar: Exiting with failure status due to previous errors") != 0) ||             \
	 strncmp(line, "gzip: ", 6) == 0)

// What a failed tar or gzip wrote stays, as the command always left it.
#define REMOVE_FAILED_ARCHIVE 0

#endif
