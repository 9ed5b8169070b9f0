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
// never by the archive's name. A plain pipe would report gzip's status alone, so a failing tar
// would pass for success: tar's own status is carried out on descriptor 3 and the command succeeds
// only when both tar and gzip do. tar would decode backslash escapes in the name it is given and
// archive another entry, so it takes the name as it is. tar takes options from TAR_OPTIONS and gzip
// from GZIP, which must not change what a run does.
#define COMMAND_FORMAT                                                                             \
	"unset TAR_OPTIONS GZIP; "                                                                     \
	"s=$( { { tar cvf - --no-unquote %s; echo $? >&3; } | gzip -9 -c >/dev/fd/%d; } 3>&1 ) && "    \
	"[ \"$s\" = 0 ]"

// What a failed tar or gzip wrote stays, as the command always left it.
#define REMOVE_FAILED_ARCHIVE 0

#endif
