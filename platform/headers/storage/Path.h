// BPath: an absolute, normalised path with its leaf and its parent.
#ifndef _PATH_H
#define _PATH_H

#include <StorageDefs.h>
#include <SupportDefs.h>

struct entry_ref;

class BPath
{
public:
	BPath();
	BPath(const BPath &path);
	BPath(const entry_ref *ref);
	// A constructor returns no status, so InitCheck is where a caller learns whether the path was
	// set. Not being explicit, this one also lets a plain string convert to a BPath unasked.
	BPath(const char *dir, const char *leaf = NULL, bool normalize = false);
	virtual ~BPath();

	status_t InitCheck() const;

	status_t SetTo(const entry_ref *ref);
	status_t SetTo(const char *path, const char *leaf = NULL, bool normalize = false);
	void Unset();

	const char *Path() const;
	const char *Leaf() const;
	status_t GetParent(BPath *path) const;

	BPath &operator=(const BPath &item);

private:
	status_t fStatus;
	char *fName;
};

#endif
