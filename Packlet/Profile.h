// Packlet's profile: its product word, its archive suffix, its archiver command line, its method
// texts and whether a failed archive is removed (its CMakeLists.txt gives the build the rest).
#ifndef PROFILE_H
#define PROFILE_H

#define PRODUCT_WORD "Packlet"
// The version is the project's, the same in every deliverable.
#include "ProductVersion.h"

// The first candidate name and the numbered ones after it (base name, then counter).
#define FIRST_CANDIDATE_FORMAT "%s.zip"
#define NUMBERED_CANDIDATE_FORMAT "%s.%d.zip"

#define METHOD_DIRECTORY "zip directory recursively"
#define METHOD_FILE "zip single file"

// The entry's name, one quoted shell word. zip writes the archive on its standard output, which
// is the archive that the add-on has made. zip takes options from ZIPOPT and ZIP, and a function
// exported into the shell could take zip's place: neither may change what a run does.
#define COMMAND_FORMAT "unset ZIPOPT ZIP; unset -f zip; zip -ryq - %s"

// Which lines of the archiver's standard error tell a failure: zip, quiet, writes nothing else.
#define IS_ERROR_LINE(line) 1

// A failed zip leaves an archive that is broken, or empty, under the name.
#define REMOVE_FAILED_ARCHIVE 1

#endif
