// Crushlet's profile: its product word and version, its archive suffix, its archiver command line
// and method texts.
#ifndef PROFILE_H
#define PROFILE_H

#define PRODUCT_WORD "Crushlet"
#define PRODUCT_VERSION "0.7.5"

// The first candidate name and the numbered ones after it (base name, then counter).
#define FIRST_CANDIDATE_FORMAT "%s.tgz"
#define NUMBERED_CANDIDATE_FORMAT "%s.%d.tgz"

#define METHOD_DIRECTORY "tar_gzip directory recursively"
#define METHOD_FILE "tar_gzip single file"

// tar's archive goes through gzip into the archive file. A plain pipe would report gzip's status
// alone, so a failing tar would pass for success: tar's own status is carried out on descriptor 3
// and the command succeeds only when both tar and gzip do.
#define COMMAND_FORMAT                                                                             \
	"s=$( { { tar cvf - %s; echo $? >&3; } | gzip -9 -c > %s; } 3>&1 ) && [ \"$s\" = 0 ]"
#define COMMAND_WORDS_IN_ORDER(entryWord, archiveWord) (entryWord), (archiveWord)
// The archive name is the target of a redirection, not an argument of a tool.
#define ARCHIVE_NAME_IS_ARGUMENT false

#endif
