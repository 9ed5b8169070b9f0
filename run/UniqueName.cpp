// The archive's name: the entry's name, maybe stamped with the date, then the first free number.
#include "Run.h"

#include "Profile.h"

#include <Directory.h>
#include <Entry.h>

#include <new>
#include <stdio.h>
#include <string.h>
#include <time.h>

// The archiver adds to an archive that is already there, so a name counts as free only when
// nothing of that name is in the folder. When the folder cannot be listed, each candidate is
// looked up by its own path instead of being taken on trust.
static bool isTaken(const BDirectory &directory, const BPath &folder, const char *candidate)
{
	if (directory.InitCheck() == B_OK)
		return directory.Contains(candidate, B_ANY_NODE);
	BPath candidatePath(folder.Path(), candidate);
	BEntry entry(candidatePath.Path(), false);
	return entry.Exists();
}

char *uniqueName(SState &state, BPath path)
{
	char stamp[16];
	memset(stamp, 0, sizeof stamp);
	if (state.dateSuffix || state.datePrefix) {
		time_t now = time(NULL);
		struct tm local;
		if (localtime_r(&now, &local) != NULL)
			strftime(stamp, sizeof stamp, state.dateSuffix ? "_%d%m%Y" : "%Y-%m-%d.", &local);
	}

	const char *leaf = path.Leaf();
	if (leaf == NULL)
		leaf = "";
	char base[512];
	if (state.dateSuffix)
		snprintf(base, sizeof base, "%s%s", leaf, stamp);
	else if (state.datePrefix)
		snprintf(base, sizeof base, "%s%s", stamp, leaf);
	else
		snprintf(base, sizeof base, "%s", leaf);

	BPath folder(path);
	path.GetParent(&folder);
	BDirectory directory(folder.Path());

	// A name the text cannot hold whole is no name at all: a shortened one might be taken.
	char candidate[512];
	int length = snprintf(candidate, sizeof candidate, FIRST_CANDIDATE_FORMAT, base);
	for (int counter = 1;
	     length >= 0 && (size_t)length < sizeof candidate && isTaken(directory, folder, candidate);
	     counter++)
		length = snprintf(candidate, sizeof candidate, NUMBERED_CANDIDATE_FORMAT, base, counter);
	if (length < 0 || (size_t)length >= sizeof candidate)
		return NULL;

	char *result = new (std::nothrow) char[640];
	if (result == NULL)
		return NULL;
	snprintf(result, 640, "%s", candidate);
	return result;
}
