// Maps the host's errno values onto the platform's status codes for every storage class.
#include "ErrnoToStatus.h"

#include <errno.h>

// Translates one errno value through a switch that keeps no state. As 0 gives B_OK, callers pass
// errno only after a call has failed, and before another call can overwrite it.
status_t be_storage::status_from_errno(int err)
{
	switch (err) {
	case 0:
		return B_OK;
	case ENOENT:
		return B_ENTRY_NOT_FOUND;
	case EEXIST:
		return B_FILE_EXISTS;
	case ENOTDIR:
		return B_NOT_A_DIRECTORY;
	case EISDIR:
		return B_IS_A_DIRECTORY;
	case EACCES:
	case EPERM:
		return B_PERMISSION_DENIED;
	case ENAMETOOLONG:
		return B_NAME_TOO_LONG;
	case EXDEV:
		return B_CROSS_DEVICE_LINK;
	case ENOMEM:
		return B_NO_MEMORY;
	case ELOOP:
		return B_LINK_LIMIT;
	case EROFS:
		return B_READ_ONLY_DEVICE;
	case ENOSPC:
	case EDQUOT:
		return B_DEVICE_FULL;
	case ENOTEMPTY:
		return B_DIRECTORY_NOT_EMPTY;
	// The limit of the process and that of the whole system give the same code, so a caller cannot
	// tell them apart.
	case EMFILE:
	case ENFILE:
		return B_NO_MORE_FDS;
	case EINVAL:
		return B_BAD_VALUE;
	case EBUSY:
		return B_BUSY;
	case EINTR:
		return B_INTERRUPTED;
	case EPIPE:
		return B_BUSTED_PIPE;
	case EIO:
		return B_IO_ERROR;
	case ENOTSUP:
		return B_UNSUPPORTED;
	default:
		return B_ERROR;
	}
}
