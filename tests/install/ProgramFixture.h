// Running the built images and the host as programs, each case in its own scratch folders.
#ifndef PROGRAM_FIXTURE_H
#define PROGRAM_FIXTURE_H

#include "AlertCheck.h"
#include "Deliverables.h"
#include "ProductVersion.h"
#include "Scratch.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

using deliverables::Deliverable;

// Gives tests what they need to start a built image or the host and look at the result: runImage
// and runHost start the program with HOME set to the scratch home and keep its output in fOutput,
// and alerts reads the alerts back from the journal. The copy made here is marked executable so
// that it can be started.
inline void copyFile(const std::string &from, const std::string &to)
{
	scratch::writeFile(to, scratch::readFile(from), 0755);
}

// A fresh home, a place for the journal, and nothing answered in person.
class ProgramTest : public ::testing::TestWithParam<Deliverable>
{
protected:
	std::string home() const { return fHome.path(); }
	std::string journal() const { return fWork / "journal"; }
	std::string trackerFolder() const { return fHome / "config/add-ons/Tracker"; }

	// The answers travel in the environment, along with the journal's path.
	int runImage(const std::string &image, const std::string &answers,
	             std::vector<std::string> extra = {})
	{
		extra.push_back("HOME=" + home());
		extra.push_back("BE_JOURNAL=" + journal());
		extra.push_back("BE_ALERT_ANSWERS=" + answers);
		extra.push_back(scratch::kTestControls);
		return scratch::runProgram({image}, extra, &fOutput);
	}

	// Sets no journal: a test that reads alerts() after a host run passes "--journal" itself.
	int runHost(const std::vector<std::string> &arguments, std::vector<std::string> extra = {})
	{
		std::vector<std::string> argv = {TRACKER_HOST};
		argv.insert(argv.end(), arguments.begin(), arguments.end());
		extra.push_back("HOME=" + home());
		return scratch::runProgram(argv, extra, &fOutput);
	}

	std::vector<json::Value> alerts() const { return scratch::journalEvents(journal(), "alert"); }

	scratch::Folder fHome;
	scratch::Folder fWork;
	std::string fOutput;
};

#endif
