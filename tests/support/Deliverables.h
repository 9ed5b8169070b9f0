// The deliverables that the build makes, in its list's order, and what a test needs to know of
// each: the build compiles DeliverableFacts.cpp once against each profile and lists them.
#ifndef TESTS_DELIVERABLES_H
#define TESTS_DELIVERABLES_H

#include "Cases.h"
#include "Scratch.h"

#include <string>
#include <vector>

namespace deliverables
{

// How the tests read an archive (scratch::zipMembers, scratch::tgzMembers, ...).
enum class Format { zip, tgz };

// Named by its product word.
struct Deliverable : cases::Named {
	const char *image;         // the built image
	std::string suffix;        // of its archives
	Format format;             // what its archives are
	bool removesFailedArchive; // whether a failed entry leaves no archive
};

std::vector<Deliverable> all();

// The program that reads the entry into an archive of the format (a stand-in earlier on PATH makes
// it fail).
inline std::string archiver(Format format)
{
	return format == Format::zip ? "zip" : "tar";
}

// The member names of an archive, in their order.
inline std::vector<std::string> members(Format format, const std::string &archive)
{
	return format == Format::zip ? scratch::zipMembers(archive) : scratch::tgzMembers(archive);
}

} // namespace deliverables

#endif
