// tracker-host: plays the file manager, loading an add-on image and calling its process_refs
// once per folder of the selection. This file only hands the command line to its mode.
#include "AddOns.h"
#include "Integration.h"
#include "Options.h"
#include "Paths.h"
#include "Report.h"
#include "Run.h"
#include "Stop.h"
#include "Uninstall.h"

#include <string>

using namespace host;

namespace
{

// The modes other than a run: each stands alone.
int runMode(const Command &command)
{
	const std::string &mode = command.mode;
	if (mode == "--system-menus") {
		if (command.runOptions != 0 || command.operands.size() != 2 ||
		    command.operands[0][0] != '/' || command.operands[1][0] != '/')
			usageError("--system-menus takes an absolute data folder and host path alone");
		return writeSystemMenus(command.operands[0], command.operands[1]) ? 0 : 1;
	}
	if (command.runOptions != 0 || !command.operands.empty())
		usageError("%s takes no other arguments", mode.c_str());
	if (mode == "--list")
		return listAddOns();
	if (mode == "--uninstall")
		return uninstall(ownPath()) ? 0 : 1;
	return (mode == "--integrate" ? integrate(ownPath()) : unintegrate()) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
	startClean();
	dropWritesNobodyReads();
	const Command command = parse(argc, argv);
	if (!command.mode.empty())
		return runMode(command);
	return run(command);
}
