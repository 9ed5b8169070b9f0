// Crushlet's profile: its product word, its archive suffix, its archiver command line and method
// texts.
#ifndef PROFILE_H
#define PROFILE_H

#define PRODUCT_WORD "Crushlet"

// The first candidate name and the numbered ones after it (base name, then counter).
#define FIRST_CANDIDATE_FORMAT "%s.tgz"
#define NUMBERED_CANDIDATE_FORMAT "%s.%d.tgz"

#define METHOD_DIRECTORY "tar_gzip directory recursively"
#define METHOD_FILE "tar_gzip single file"

// The entry's name, then the archive's, each one quoted shell word. tar's archive goes through
// gzip into the archive file. A plain pipe would report gzip's status alone, so a failing tar
// would pass for success: tar's own status is carried out on descriptor 3 and the command
// succeeds only when both tar and gzip do. tar would decode backslash escapes in the name it is
// given and archive another entry, so it takes the name as it is. The shell's noclobber creates
// the archive only where nothing stands, and the command fails otherwise, never writing through
// what was there.
#define COMMAND_FORMAT                                                                             \
	"set -C; s=$( { { tar cvf - --no-unquote %s; echo $? >&3; } | gzip -9 -c > %s; } 3>&1 ) && "   \
	"[ \"$s\" = 0 ]"

#endif
