// BPath: an absolute, normalised path with its leaf and its parent.
#ifndef _PATH_H
#define _PATH_H

#include <StorageDefs.h>
#include <SupportDefs.h>

class BDirectory;
class BEntry;
struct entry_ref;

class BPath
{
public:
	BPath();
	BPath(const BPath &path);
	BPath(const entry_ref *ref);
	BPath(const BEntry *entry);
	BPath(const char *dir, const char *leaf = NULL, bool normalize = false);
	BPath(const BDirectory *dir, const char *leaf = NULL, bool normalize = false);
	virtual ~BPath();

	status_t InitCheck() const;

	status_t SetTo(const entry_ref *ref);
	status_t SetTo(const BEntry *entry);
	status_t SetTo(const char *path, const char *leaf = NULL, bool normalize = false);
	status_t SetTo(const BDirectory *dir, const char *leaf = NULL, bool normalize = false);
	void Unset();

	status_t Append(const char *path, bool normalize = false);

	// Path and Leaf point into the object's own text, which SetTo, Unset or an assignment may
	// free; both are NULL while no text is held.
	const char *Path() const;
	const char *Leaf() const;
	// B_NO_INIT when this object holds no valid path, B_ENTRY_NOT_FOUND for the root.
	status_t GetParent(BPath *path) const;

	bool operator==(const BPath &item) const;
	bool operator==(const char *path) const;
	bool operator!=(const BPath &item) const;
	bool operator!=(const char *path) const;
	BPath &operator=(const BPath &item);
	BPath &operator=(const char *path);

private:
	status_t fStatus;
	// Owned and released with free, so it must come from malloc or strdup, never from new.
	char *fName;
};

#endif
