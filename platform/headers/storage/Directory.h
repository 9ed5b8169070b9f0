// BDirectory: an open folder; it answers which names it holds and makes subfolders.
#ifndef _DIRECTORY_H
#define _DIRECTORY_H

#include <Node.h>

class BEntry;
struct entry_ref;

class BDirectory : public BNode
{
public:
	BDirectory();
	BDirectory(const char *path);
	virtual ~BDirectory() B_STANDIN_OVERRIDE;

	status_t SetTo(const entry_ref *ref);
	status_t SetTo(const char *path);
	status_t SetTo(const BDirectory *dir, const char *path);

	status_t GetEntry(BEntry *entry) const;
	bool Contains(const char *path, int32 nodeFlags = B_ANY_NODE) const;

	status_t CreateDirectory(const char *path, BDirectory *dir);

	// For the kit: the absolute path of this folder; NULL unless initialised.
	const char *_Path() const;
};

#endif
