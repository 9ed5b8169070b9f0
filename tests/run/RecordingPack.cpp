// A packFileOrDir that records what the run hands it, so the walk can be checked without archivers.
#include "RecordingPack.h"

#include <stdexcept>

std::vector<PackCall> gPackCalls;
int gPackThrowAt = 0;
int gPackErrorsEach = 0;

void packFileOrDir(SState &state, entry_ref &ref, bool isDirectory)
{
	gPackCalls.push_back(
	    {ref.name != nullptr ? ref.name : "", isDirectory, state.datePrefix, state.dateSuffix});
	state.errorCount += gPackErrorsEach;
	if (gPackThrowAt == (int)gPackCalls.size())
		throw std::runtime_error("the disk went away");
}
