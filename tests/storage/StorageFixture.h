// The fixture of the storage tests: a fresh scratch folder per case and the controls put back.
#ifndef TESTS_STORAGE_FIXTURE_H
#define TESTS_STORAGE_FIXTURE_H

#include "Cases.h"
#include "Descriptors.h"
#include "Scratch.h"

#include <PlatformTesting.h>
#include <StorageDefs.h>

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <memory>
#include <string>

class StorageTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		be_testing::reset();
		fFolder = std::make_unique<scratch::Folder>();
		// Folders report the path the kernel opened them at, so compare against that one.
		char *real = realpath(fFolder->path().c_str(), nullptr);
		fRoot = real != nullptr ? real : fFolder->path();
		free(real);
	}
	void TearDown() override
	{
		fFolder.reset();
		be_testing::reset();
	}

	std::string at(const std::string &name) const { return fRoot + "/" + name; }
	const std::string &root() const { return fRoot; }

	// The usual neighbours: a file, a folder, links to each and a link to nothing.
	void populate()
	{
		scratch::writeFile(at("file"), "content");
		scratch::makeFolder(at("folder"));
		scratch::makeLink("file", at("fileLink"));
		scratch::makeLink("folder", at("folderLink"));
		scratch::makeLink("nowhere", at("dangling"));
	}

private:
	std::unique_ptr<scratch::Folder> fFolder;
	std::string fRoot;
};

// What is at path itself, links not followed: "link", "folder", "file" or "" for nothing.
inline std::string entryKind(const std::string &path)
{
	struct stat st;
	if (lstat(path.c_str(), &st) != 0)
		return "";
	if (S_ISLNK(st.st_mode))
		return "link";
	return S_ISDIR(st.st_mode) ? "folder" : "file";
}

// How many descriptors are open in this process, to show that objects give theirs back.
inline int openDescriptors()
{
	return static_cast<int>(descriptors::open().size());
}

#endif
