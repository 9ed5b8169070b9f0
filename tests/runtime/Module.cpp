// A module that the runtime's tests load with dlopen, on its own (RTLD_LOCAL), as the host loads
// an add-on image and libbe its display's module: it throws the library's type and a standard one.
#include "Thrower.h"

#include <system_error>

extern "C" void moduleThrowsLibraryError(int code)
{
	thrower::throwLibraryError("from the module", code);
}

extern "C" void moduleThrowsSystemError()
{
	throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
	                        "from the module");
}
