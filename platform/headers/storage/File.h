// BFile: a node opened as a plain file.
#ifndef _FILE_H
#define _FILE_H

#include <Node.h>

struct entry_ref;

class BFile : public BNode
{
public:
	BFile();
	virtual ~BFile() B_STANDIN_OVERRIDE;

	status_t SetTo(const entry_ref *ref, uint32 openMode);

private:
	// Opens path once it has been worked out; anything but a plain file fails.
	status_t _Open(status_t resolved, const char *path, uint32 openMode);
};

#endif
