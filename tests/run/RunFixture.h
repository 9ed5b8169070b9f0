// A run of the add-on in this process: a scratch launch folder, a journal, and alerts answered.
#ifndef RUN_FIXTURE_H
#define RUN_FIXTURE_H

#include "Run.h"
#include "Scratch.h"

#include "Profile.h"
#include <AppDefs.h>
#include <Entry.h>
#include <Message.h>
#include <PlatformTesting.h>

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

class InProcessRun : public ::testing::Test
{
protected:
	void SetUp() override
	{
		be_testing::reset();
		fJournal = fWork / "journal";
		be_testing::setJournal(fJournal.c_str());
		// No alert may wait for a person at the terminal that runs the tests.
		for (int i = 0; i < 64; i++)
			be_testing::pushAnswer(0);
	}

	void TearDown() override
	{
		be_testing::setJournal(nullptr);
		be_testing::reset();
		if (chdir("/") != 0)
			ADD_FAILURE() << "cannot leave the scratch folder";
	}

	std::string at(const std::string &name) const { return fFolder / name; }

	// Calls the entry as the file manager does; entries are names in the launch folder or
	// absolute paths. Without refs the message has no "refs" field at all.
	void run(const std::vector<std::string> &entries, const std::string &launch = "",
	         bool withRefs = true)
	{
		entry_ref launchRef;
		std::string launchPath = launch.empty() ? fFolder.path() : launch;
		ASSERT_EQ(get_ref_for_path(launchPath.c_str(), &launchRef), B_OK) << launchPath;
		BMessage message(B_REFS_RECEIVED);
		if (withRefs) {
			for (const std::string &entry : entries) {
				std::string path = entry[0] == '/' ? entry : at(entry);
				entry_ref ref;
				ASSERT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK) << path;
				ASSERT_EQ(message.AddRef("refs", &ref), B_OK);
			}
		}
		process_refs(launchRef, &message, nullptr);
	}

	std::vector<json::Value> events() const { return scratch::readJournal(fJournal); }
	std::vector<json::Value> events(const std::string &kind) const
	{
		return scratch::journalEvents(fJournal, kind);
	}
	std::vector<std::string> eventNames() const
	{
		std::vector<std::string> names;
		for (const json::Value &line : events())
			names.push_back(line["event"].str());
		return names;
	}
	std::vector<std::string> alertTexts() const
	{
		std::vector<std::string> texts;
		for (const json::Value &alert : events("alert"))
			texts.push_back(alert["text"].str());
		return texts;
	}

	scratch::Folder fFolder;
	scratch::Folder fWork;
	std::string fJournal;
};

#endif
