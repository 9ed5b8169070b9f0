// BNode: an open node of the file system.
#ifndef _NODE_H
#define _NODE_H

#include <StorageDefs.h>
#include <SupportDefs.h>

class BNode
{
public:
	BNode();
	BNode(const BNode &node);
	virtual ~BNode();

	status_t InitCheck() const;
	void Unset();

	BNode &operator=(const BNode &node);

protected:
	// Opens path with the given POSIX flags; the node then owns the descriptor.
	status_t _SetToPath(const char *path, int openFlags);
	// The same, once the path has been worked out: a failure there fails the node with it.
	status_t _SetToResolved(status_t resolved, const char *path, int openFlags);

	status_t fStatus;
	int fFd;
	char *fPath;  // the path the node was opened from, for the kits that need it
	uint32 fMode; // the node's type and permissions when it was opened; 0 when not known
};

#endif
