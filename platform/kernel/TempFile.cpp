// tmpfile(): the C library's scratch file, kept in memory rather than made on a disk.
//
// A run puts each command's error output into a scratch file for as long as the command runs:
// one an entry. On a disk's file system each costs an inode made, journalled and freed again,
// more than all the rest of an entry's own set-up. An unnamed file in memory reads, writes and
// seeks the same and is gone with its last descriptor, as the C library's is. Where none can be
// made, the C library's own is used.
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

extern "C" FILE *tmpfile()
{
	const int fd = memfd_create("tmpfile", MFD_CLOEXEC);
	if (fd >= 0) {
		FILE *file = fdopen(fd, "w+");
		if (file != NULL)
			return file;
		const int failure = errno;
		close(fd);
		errno = failure;
		return NULL;
	}
	using Next = FILE *(*)();
	static const Next next = reinterpret_cast<Next>(dlsym(RTLD_NEXT, "tmpfile"));
	return next != NULL ? next() : NULL;
}
