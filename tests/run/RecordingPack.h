// What the recording packFileOrDir saw, and how it is told to misbehave.
#ifndef RECORDING_PACK_H
#define RECORDING_PACK_H

#include "Run.h"

#include <string>
#include <vector>

struct PackCall {
	std::string name;
	bool isDirectory;
	bool datePrefix;
	bool dateSuffix;
};

extern std::vector<PackCall> gPackCalls;
extern int gPackThrowAt;    // the 1-based call that throws, 0 for none
extern int gPackErrorsEach; // errors that each call adds to the run's count

#endif
