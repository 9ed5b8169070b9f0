// BNode: an open node of the file system, owning its descriptor and the path it came from.
#include <Node.h>

#include "ErrnoToStatus.h"
#include "FolderRegistry.h"
#include "PathText.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

BNode::BNode() : fStatus(B_NO_INIT), fFd(-1), fPath(NULL), fMode(0) {}

BNode::BNode(const BNode &node) : BNode()
{
	*this = node;
}

BNode::~BNode()
{
	Unset();
}

status_t BNode::InitCheck() const
{
	return fStatus;
}

status_t BNode::_SetToPath(const char *path, int openFlags)
{
	std::string absolute;
	status_t status = be_storage::absolute_path(path, &absolute);
	if (status != B_OK)
		return _SetToResolved(status, NULL, openFlags);

	int fd = open(absolute.c_str(), openFlags | O_CLOEXEC, 0666);
	if (fd < 0)
		return _SetToResolved(be_storage::status_from_errno(errno), NULL, openFlags);
	char *copy = NULL;
	if (be_storage::replace_text(&copy, absolute.c_str()) != B_OK) {
		close(fd);
		return _SetToResolved(B_NO_MEMORY, NULL, openFlags);
	}
	Unset();
	fFd = fd;
	fPath = copy;
	fStatus = B_OK;

	// A folder has one entry, wherever the path that led to it went through links: keep the
	// path at which the kernel opened it, so the folder's entry and refs name the folder itself.
	// A folder opened again where the kernel last said it lies needs no asking (one of each
	// entry's lookups in a run).
	struct stat st;
	if (fstat(fd, &st) == 0)
		fMode = st.st_mode;
	if (S_ISDIR(fMode) && !be_storage::is_kernel_path(st.st_dev, st.st_ino, absolute)) {
		std::string opened;
		const bool asked = be_storage::opened_path(fd, &opened);
		if (asked && opened != absolute)
			be_storage::replace_text(&fPath, opened.c_str());
		be_storage::remember_folder(st.st_dev, st.st_ino, fPath, asked && opened == fPath);
	}
	return B_OK;
}

status_t BNode::_SetToResolved(status_t resolved, const char *path, int openFlags)
{
	if (resolved != B_OK) {
		Unset();
		fStatus = resolved;
		return resolved;
	}
	return _SetToPath(path, openFlags);
}

void BNode::Unset()
{
	if (fFd >= 0)
		close(fFd);
	fFd = -1;
	free(fPath);
	fPath = NULL;
	fMode = 0;
	fStatus = B_NO_INIT;
}

BNode &BNode::operator=(const BNode &node)
{
	if (this == &node)
		return *this;
	int fd = -1;
	char *copy = NULL;
	status_t status = node.fStatus;
	if (node.fFd >= 0) {
		fd = fcntl(node.fFd, F_DUPFD_CLOEXEC, 0);
		if (fd < 0)
			status = be_storage::status_from_errno(errno);
	}
	if (status == B_OK)
		status = be_storage::replace_text(&copy, node.fPath);
	if (status != B_OK && fd >= 0) {
		close(fd);
		fd = -1;
	}
	const uint32 mode = fd >= 0 ? node.fMode : 0;
	Unset();
	fFd = fd;
	fPath = copy;
	fMode = mode;
	fStatus = status;
	return *this;
}
