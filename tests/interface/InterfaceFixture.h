// Shared pieces of the interface tests: a clean stand-in per case, a journal, recording views.
#ifndef TESTS_INTERFACE_FIXTURE_H
#define TESTS_INTERFACE_FIXTURE_H

#include <Scratch.h>

#include <OS.h>
#include <PlatformTesting.h>
#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

class InterfaceTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		be_testing::reset();
		fThreadsBefore = be_testing::liveThreads();
	}
	void TearDown() override { be_testing::reset(); }

	void startJournal() { be_testing::setJournal(journalPath().c_str()); }
	std::string journalPath() const { return fFolder / "journal"; }
	std::vector<json::Value> journal() const { return scratch::readJournal(journalPath()); }
	std::vector<json::Value> events(const std::string &event) const
	{
		return scratch::journalEvents(journalPath(), event);
	}
	// The journal's lines as written, for checks on the text itself.
	std::vector<std::string> journalLines() const
	{
		std::vector<std::string> lines;
		std::string text = scratch::readFile(journalPath());
		size_t start = 0;
		for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
			lines.push_back(text.substr(start, end - start));
		return lines;
	}

	scratch::Folder fFolder;
	int fThreadsBefore = 0;
};

// What closeWindow does with a status window: lock, take the thread, quit, wait.
inline status_t quitAndWait(BWindow *window)
{
	window->Lock();
	const thread_id thread = window->Thread();
	window->Quit();
	return thread >= 0 ? wait_for_thread(thread, nullptr) : B_OK;
}

// Where and how often views were destroyed.
struct Destructions {
	std::atomic<int> count{0};
	std::atomic<thread_id> thread{-1};
};

class RecordingView : public BView
{
public:
	RecordingView(Destructions &record, BRect frame = BRect(0, 0, 10, 10),
	              uint32 mode = B_FOLLOW_LEFT | B_FOLLOW_TOP)
	    : BView(frame, "recording", mode, B_WILL_DRAW), fRecord(record)
	{
	}
	~RecordingView() override
	{
		fRecord.thread = find_thread(nullptr);
		fRecord.count++;
	}

private:
	Destructions &fRecord;
};

// Points a standard descriptor somewhere else for the life of the object.
class Redirect
{
public:
	Redirect(int fd, const std::string &path, int flags) : fFd(fd), fSaved(dup(fd))
	{
		const int target = open(path.c_str(), flags, 0644);
		dup2(target, fd);
		close(target);
	}
	Redirect(int fd, int target) : fFd(fd), fSaved(dup(fd)) { dup2(target, fd); }
	~Redirect()
	{
		dup2(fSaved, fFd);
		close(fSaved);
	}
	Redirect(const Redirect &) = delete;
	Redirect &operator=(const Redirect &) = delete;

private:
	int fFd;
	int fSaved;
};

#endif
