// Per-class allocation of the stand-in's heap objects, so that a test can make a chosen creation
// fail. The public headers reach it by its path from theirs: it is on no include path of the
// system's, which so cannot name it.
#ifndef _STAND_IN_ALLOCATION_H
#define _STAND_IN_ALLOCATION_H

#include <new>
#include <stddef.h>

// The system includes this header as C++98, which spells "throws nothing" as throw().
#if __cplusplus >= 201103L
#define B_STANDIN_NOTHROW noexcept
#else
#define B_STANDIN_NOTHROW throw()
#endif

namespace be_standin
{
// Allocates size bytes for an object of className, or fails as a test asked: nothrow gives
// NULL, the plain form throws std::bad_alloc.
void *allocate(const char *className, size_t size, bool nothrow);
void release(void *pointer) B_STANDIN_NOTHROW;
} // namespace be_standin

#define B_STANDIN_ALLOCATION(Class)                                                                \
public:                                                                                            \
	static void *operator new(size_t size)                                                         \
	{                                                                                              \
		return be_standin::allocate(#Class, size, false);                                          \
	}                                                                                              \
	static void *operator new(size_t size, const std::nothrow_t &) B_STANDIN_NOTHROW               \
	{                                                                                              \
		return be_standin::allocate(#Class, size, true);                                           \
	}                                                                                              \
	static void operator delete(void *pointer) B_STANDIN_NOTHROW                                   \
	{                                                                                              \
		be_standin::release(pointer);                                                              \
	}                                                                                              \
	static void operator delete(void *pointer, const std::nothrow_t &) B_STANDIN_NOTHROW           \
	{                                                                                              \
		be_standin::release(pointer);                                                              \
	}

#endif
