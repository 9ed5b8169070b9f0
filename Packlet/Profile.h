// Packlet's profile: its product word, its archive suffix, its archiver command line and method
// texts.
#ifndef PROFILE_H
#define PROFILE_H

#define PRODUCT_WORD "Packlet"

// The first candidate name and the numbered ones after it (base name, then counter).
#define FIRST_CANDIDATE_FORMAT "%s.zip"
#define NUMBERED_CANDIDATE_FORMAT "%s.%d.zip"

#define METHOD_DIRECTORY "zip directory recursively"
#define METHOD_FILE "zip single file"

// The entry's name, then the archive's, each one quoted shell word. zip writes the archive on its
// standard output: given the archive's name, zip would read an entry planted there as an archive
// of its own and write through a link to one. The shell's noclobber creates the archive only
// where nothing stands, and the command fails otherwise.
#define COMMAND_FORMAT "set -C; zip -ryq - %s > %s"

#endif
