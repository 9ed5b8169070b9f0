// Basic integer types, status_t and the empty string of the platform.
#ifndef _SUPPORT_DEFS_H
#define _SUPPORT_DEFS_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include <Errors.h>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;
typedef unsigned char uchar;

typedef int32 status_t;
typedef int64 bigtime_t;
typedef uint32 type_code;
typedef uint32 perform_code;

extern const char *B_EMPTY_STRING;

#ifndef NULL
#define NULL 0
#endif

// Marks an override in the stand-in's headers: override where the compiler knows the word, and
// nothing for the system's C++98, which has none.
#ifndef B_STANDIN_OVERRIDE
#if __cplusplus >= 201103L
#define B_STANDIN_OVERRIDE override
#else
#define B_STANDIN_OVERRIDE
#endif
#endif

#endif
