// BFile: a node opened as a plain file.
#ifndef _FILE_H
#define _FILE_H

#include <Node.h>

class BFile : public BNode
{
public:
	BFile();
	BFile(const BFile &file);
	BFile(const entry_ref *ref, uint32 openMode);
	BFile(const BEntry *entry, uint32 openMode);
	BFile(const char *path, uint32 openMode);
	BFile(const BDirectory *dir, const char *path, uint32 openMode);
	virtual ~BFile() B_STANDIN_OVERRIDE;

	status_t SetTo(const entry_ref *ref, uint32 openMode);
	status_t SetTo(const BEntry *entry, uint32 openMode);
	status_t SetTo(const char *path, uint32 openMode);
	status_t SetTo(const BDirectory *dir, const char *path, uint32 openMode);

	bool IsReadable() const;
	bool IsWritable() const;

	ssize_t Read(void *buffer, size_t size);
	ssize_t Write(const void *buffer, size_t size);

	BFile &operator=(const BFile &file);

private:
	// Opens path once it has been worked out; anything but a plain file fails.
	status_t _Open(status_t resolved, const char *path, uint32 openMode);

	uint32 fMode;
};

#endif
