// A library that throws, catches and passes on exceptions for the runtime's tests, linked as the
// stand-in's libraries are.
#ifndef TESTS_RUNTIME_THROWER_H
#define TESTS_RUNTIME_THROWER_H

#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace thrower
{

// An exception type of the library's own, its type_info written there alone (the key function).
struct LibraryError : std::runtime_error {
	explicit LibraryError(const std::string &what, int code);
	~LibraryError() override;
	int code;
};

void throwRuntimeError(const std::string &what);
void throwLibraryError(const std::string &what, int code);
// Throws std::bad_alloc from the library's operator new.
void exhaustMemory();

// Calls f through the library's own frames: a local of the library is destroyed on the way out,
// and uncaughtSeen then tells what std::uncaught_exceptions said in its destructor.
void callThrough(void (*f)());
extern int uncaughtSeen;

// Calls f, catches what it throws as std::exception in the library and throws it on with
// "throw;": the program's exception leaves the library the same object.
void catchAndRethrow(void (*f)());

// The exception that f throws, caught in the library.
std::exception_ptr capture(void (*f)());
void rethrow(std::exception_ptr exception);

// What the library's runtime holds: the new handler, the type_info of a standard type.
std::new_handler newHandler();
const std::type_info &runtimeErrorType();

} // namespace thrower

#endif
