// The alert of the paths left out, where a user who started the run from a file manager looks:
// the standard error of a desktop session goes to a log nobody reads.
#include "Selection.h"

#include "Report.h"

#include <Alert.h>

#include <string>

namespace host
{

namespace
{

// A name as one line of the alert: a line break or another control character in it would
// read as the start of the next path.
std::string oneLine(const std::string &text)
{
	std::string line;
	for (const char c : text)
		line += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
	return line;
}

} // namespace

void tellLeftOut(const Selection &selection)
{
	if (selection.skipped == 0)
		return;
	std::string text =
	    selection.skipped == 1
	        ? std::string("One of the selected paths is left out:")
	        : std::to_string(selection.skipped) + " of the selected paths are left out:";
	for (const LeftOut &path : selection.named)
		text += "\n" + oneLine(path.given) + ": " + path.why;
	const int more = selection.skipped - static_cast<int>(selection.named.size());
	if (more > 0)
		text += "\nand " + std::to_string(more) + " more.";
	(new BAlert(kProgram, text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT))
	    ->Go();
}

} // namespace host
