// entry_ref names an entry by device, folder and leaf; BEntry is the entry itself, links not
// followed.
#ifndef _ENTRY_H
#define _ENTRY_H

#include <StorageDefs.h>
#include <SupportDefs.h>

class BDirectory;
class BPath;

struct entry_ref {
	entry_ref();
	entry_ref(dev_t dev, ino_t dir, const char *name);
	entry_ref(const entry_ref &ref);
	~entry_ref();

	status_t set_name(const char *name);

	bool operator==(const entry_ref &ref) const;
	bool operator!=(const entry_ref &ref) const;
	entry_ref &operator=(const entry_ref &ref);

	dev_t device;
	ino_t directory;
	char *name;
};

// Fills ref for the entry at path, which need not exist as long as its folder does.
status_t get_ref_for_path(const char *path, entry_ref *ref);

class BEntry
{
public:
	BEntry();
	BEntry(const entry_ref *ref, bool traverse = false);
	BEntry(const char *path, bool traverse = false);
	BEntry(const BEntry &entry);
	virtual ~BEntry();

	status_t InitCheck() const;
	bool Exists() const;

	status_t SetTo(const entry_ref *ref, bool traverse = false);
	status_t SetTo(const char *path, bool traverse = false);
	void Unset();

	status_t GetPath(BPath *path) const;
	status_t GetParent(BEntry *entry) const;

	status_t MoveTo(BDirectory *dir, const char *path = NULL, bool clobber = false);

	BEntry &operator=(const BEntry &item);

	// For the kit: what SetTo does, without the test controls' count. A failure already met
	// (resolved) fails the entry with it.
	status_t _SetTo(const char *path, bool traverse, status_t resolved = B_OK);

private:
	status_t fStatus;
	char *fPath; // absolute, normalised path of the entry itself
};

#endif
