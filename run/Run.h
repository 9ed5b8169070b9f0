// The add-on entry and the archiving of one selected entry.
#ifndef RUN_H
#define RUN_H

#include <Entry.h>
#include <Message.h>
#include <Path.h>

#include "SState.h"

// The entry that the file manager calls with the launch folder and the selection ("refs").
extern "C" void process_refs(entry_ref directory, BMessage *message, void *);

// Archives one entry beside itself with the deliverable's archiver; failures are alerts and
// count in the run's errors.
void packFileOrDir(SState &state, entry_ref &ref, bool isDirectory);

// A name in the entry's folder that names nothing there yet, stamped with the date when asked;
// a new text that the caller releases with delete[], or NULL when it cannot be had.
char *uniqueName(SState &state, BPath path);

// The length of name written as one shell word that the shell takes literally; with
// guardHyphen, a leading hyphen is hidden behind "./" so that no tool takes it for an option.
size_t shellWordLength(const char *name, bool guardHyphen);
// Writes that word and its terminator at out, which holds shellWordLength() + 1 bytes.
void writeShellWord(char *out, const char *name, bool guardHyphen);

#endif
