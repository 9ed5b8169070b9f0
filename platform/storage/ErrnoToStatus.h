// Kit-internal: the one place where a POSIX errno becomes a platform status code.
#ifndef _ERRNO_TO_STATUS_H
#define _ERRNO_TO_STATUS_H

#include <SupportDefs.h>

namespace be_storage
{

// The platform code for err; codes with no counterpart give B_ERROR.
status_t status_from_errno(int err);

} // namespace be_storage

#endif
