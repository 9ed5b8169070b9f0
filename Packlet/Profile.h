// Packlet's profile: its product word and version, its archive suffix, its archiver command line
// and method texts.
#ifndef PROFILE_H
#define PROFILE_H

#define PRODUCT_WORD "Packlet"
#define PRODUCT_VERSION "0.7.5"

// The first candidate name and the numbered ones after it (base name, then counter).
#define FIRST_CANDIDATE_FORMAT "%s.zip"
#define NUMBERED_CANDIDATE_FORMAT "%s.%d.zip"

#define METHOD_DIRECTORY "zip directory recursively"
#define METHOD_FILE "zip single file"

// zip is told the archive name and then the entry's name, each one quoted shell word.
#define COMMAND_FORMAT "zip -ryq %s %s"
#define COMMAND_WORDS_IN_ORDER(entryWord, archiveWord) (archiveWord), (entryWord)
// Both names are arguments of zip, so either may need guarding against option parsing.
#define ARCHIVE_NAME_IS_ARGUMENT true

#endif
