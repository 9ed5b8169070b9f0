// BNode: an open node of the file system.
#ifndef _NODE_H
#define _NODE_H

#include <StorageDefs.h>
#include <SupportDefs.h>

class BDirectory;
class BEntry;
struct entry_ref;

class BNode
{
public:
	BNode();
	BNode(const entry_ref *ref);
	BNode(const BEntry *entry);
	BNode(const char *path);
	BNode(const BDirectory *dir, const char *path);
	BNode(const BNode &node);
	virtual ~BNode();

	status_t InitCheck() const;

	status_t SetTo(const entry_ref *ref);
	status_t SetTo(const BEntry *entry);
	status_t SetTo(const char *path);
	status_t SetTo(const BDirectory *dir, const char *path);
	void Unset();

	BNode &operator=(const BNode &node);

protected:
	// Opens path with the given POSIX flags; the node then owns the descriptor.
	status_t _SetToPath(const char *path, int openFlags);
	// The same, once the path has been worked out: a failure there fails the node with it.
	status_t _SetToResolved(status_t resolved, const char *path, int openFlags);

	// The kit's classes reach each other's descriptors and paths, never the system's code.
	friend class BDirectory;
	friend class BEntry;

	status_t fStatus;
	int fFd;
	char *fPath; // the path the node was opened from, for the kits that need it
};

#endif
