// tracker-host-manual: writes the manual page tracker-host(1) that the build installs, from the
// same table as the host's --help.
#include "Options.h"

#include <cstdio>

int main()
{
	return std::fputs(host::manualPage().c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
}
