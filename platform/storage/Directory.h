// BDirectory: an open folder; it answers which names it holds and makes subfolders.
#ifndef _DIRECTORY_H
#define _DIRECTORY_H

#include <Node.h>

class BEntry;
class BFile;
struct entry_ref;

class BDirectory : public BNode
{
public:
	BDirectory();
	BDirectory(const BDirectory &dir);
	BDirectory(const entry_ref *ref);
	BDirectory(const BEntry *entry);
	BDirectory(const char *path);
	BDirectory(const BDirectory *dir, const char *path);
	virtual ~BDirectory() B_STANDIN_OVERRIDE;

	status_t SetTo(const entry_ref *ref);
	status_t SetTo(const BEntry *entry);
	status_t SetTo(const char *path);
	status_t SetTo(const BDirectory *dir, const char *path);

	status_t GetEntry(BEntry *entry) const;
	bool IsRootDirectory() const;

	status_t FindEntry(const char *path, BEntry *entry, bool traverse = false) const;
	bool Contains(const char *path, int32 nodeFlags = B_ANY_NODE) const;
	bool Contains(const BEntry *entry, int32 nodeFlags = B_ANY_NODE) const;

	status_t CreateDirectory(const char *path, BDirectory *dir);
	status_t CreateFile(const char *path, BFile *file, bool failIfExists = false);

	BDirectory &operator=(const BDirectory &dir);

	// The absolute path of this folder, for the kits; NULL unless initialised.
	const char *_Path() const;
};

status_t create_directory(const char *path, mode_t mode);

#endif
