// The library side of the runtime's tests: each function crosses the library's boundary with an
// exception, or tells what the library's runtime holds.
#include "Thrower.h"

#include <vector>

namespace thrower
{

LibraryError::LibraryError(const std::string &what, int code) : std::runtime_error(what), code(code)
{
}

LibraryError::~LibraryError() = default;

int uncaughtSeen = -1;

void throwRuntimeError(const std::string &what)
{
	throw std::runtime_error(what);
}

void throwLibraryError(const std::string &what, int code)
{
	throw LibraryError(what, code);
}

void exhaustMemory()
{
	std::vector<char> huge;
	huge.reserve(huge.max_size());
}

namespace
{

struct Witness {
	~Witness() { uncaughtSeen = std::uncaught_exceptions(); }
};

} // namespace

void callThrough(void (*f)())
{
	Witness witness;
	f();
}

void catchAndRethrow(void (*f)())
{
	try {
		f();
	} catch (const std::exception &) {
		throw;
	}
}

std::exception_ptr capture(void (*f)())
{
	try {
		f();
	} catch (...) {
		return std::current_exception();
	}
	return nullptr;
}

void rethrow(std::exception_ptr exception)
{
	std::rethrow_exception(exception);
}

std::new_handler newHandler()
{
	return std::get_new_handler();
}

const std::type_info &runtimeErrorType()
{
	return typeid(std::runtime_error);
}

} // namespace thrower
