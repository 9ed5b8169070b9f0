// Test helpers: a fresh scratch folder per case, small file operations, the journal, and commands.
#ifndef TESTS_SCRATCH_H
#define TESTS_SCRATCH_H

#include "Json.h"

#include <fstream>
#include <ftw.h>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace scratch
{

inline int removeOne(const char *path, const struct stat *, int type, struct FTW *)
{
	// A test may have taken a folder's permissions away. Only folders: chmod follows a link, and a
	// link planted by a test may point at a device of the machine.
	if (type == FTW_DP || type == FTW_DNR)
		chmod(path, 0700);
	return remove(path);
}

// Removes path with everything in it, links as links.
inline void removeAll(const std::string &path)
{
	nftw(path.c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
}

// A new empty folder, removed with everything in it when the object goes.
class Folder
{
public:
	Folder()
	{
		const char *tmp = getenv("TMPDIR");
		std::string pattern =
		    std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/packlet-test-XXXXXX";
		std::vector<char> buffer(pattern.begin(), pattern.end());
		buffer.push_back('\0');
		if (mkdtemp(buffer.data()) == nullptr)
			throw std::runtime_error("cannot make a scratch folder from " + pattern);
		fPath = buffer.data();
	}
	~Folder() { removeAll(fPath); }
	Folder(const Folder &) = delete;
	Folder &operator=(const Folder &) = delete;

	const std::string &path() const { return fPath; }
	std::string operator/(const std::string &name) const { return fPath + "/" + name; }

private:
	std::string fPath;
};

inline void writeFile(const std::string &path, const std::string &content, mode_t mode = 0644)
{
	std::ofstream out(path, std::ios::binary);
	if (!out)
		throw std::runtime_error("cannot write " + path);
	out << content;
	out.close();
	chmod(path.c_str(), mode);
}

inline std::string readFile(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream content;
	content << in.rdbuf();
	return content.str();
}

inline void makeFolder(const std::string &path)
{
	if (mkdir(path.c_str(), 0755) != 0)
		throw std::runtime_error("cannot make folder " + path);
}

inline void makeLink(const std::string &target, const std::string &path)
{
	if (symlink(target.c_str(), path.c_str()) != 0)
		throw std::runtime_error("cannot make link " + path);
}

inline bool exists(const std::string &path)
{
	struct stat info;
	return lstat(path.c_str(), &info) == 0;
}

// The time zone set for as long as the object lives; the one before it, or none, comes back.
class TimeZone
{
public:
	explicit TimeZone(const char *zone)
	{
		const char *before = getenv("TZ");
		fHad = before != nullptr;
		if (fHad)
			fBefore = before;
		setenv("TZ", zone, 1);
		tzset();
	}
	~TimeZone()
	{
		if (fHad)
			setenv("TZ", fBefore.c_str(), 1);
		else
			unsetenv("TZ");
		tzset();
	}
	TimeZone(const TimeZone &) = delete;
	TimeZone &operator=(const TimeZone &) = delete;

private:
	bool fHad = false;
	std::string fBefore;
};

inline bool isLink(const std::string &path)
{
	struct stat info;
	return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// What a link points at; empty when path is no link.
inline std::string linkTarget(const std::string &path)
{
	char target[4096];
	ssize_t length = readlink(path.c_str(), target, sizeof target);
	return length < 0 ? std::string() : std::string(target, size_t(length));
}

// The texts as the NULL-ended array that exec and posix_spawn take; it points into texts.
inline std::vector<char *> cArgs(const std::vector<std::string> &texts)
{
	std::vector<char *> result;
	for (const std::string &text : texts)
		result.push_back(const_cast<char *>(text.c_str()));
	result.push_back(nullptr);
	return result;
}

// The names in a folder, sorted, "." and ".." left out.
std::vector<std::string> listFolder(const std::string &path);

// Every line of the journal as a JSON object, in order.
std::vector<json::Value> readJournal(const std::string &path);
// Only the lines of one event.
std::vector<json::Value> journalEvents(const std::string &path, const std::string &event);

// The setting that starts a program of the build with the stand-in's test controls
// (libbe_testing), which then reads BE_JOURNAL, BE_ALERT_ANSWERS, BE_SCREEN and
// BE_FAIL_CREATION; the program takes it out of the environment of what it starts in turn.
extern const char *const kTestControls;

// Runs argv (argv[0] looked up on PATH) with extra "NAME=value" settings in its environment;
// gives the exit status (or 128 + signal) and fills output with standard output and error.
int runProgram(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
               std::string *output = nullptr);

// Everything left to read on descriptor fd, until its end.
std::string readAll(int fd);

// Runs body in a child process; gives back what body returned, or a text that starts with
// "child:" when the child ended otherwise.
std::string answerInChild(const std::function<std::string()> &body);

// Runs body in a child process that has given up the superuser's rights (it becomes nobody),
// since permissions do not bind the superuser; gives back what body returned, or a text that
// starts with "child:" when the child could not run it.
std::string answerWithoutRights(const std::function<std::string()> &body);

// Gives path and all it holds, links as links, to nobody, whom answerWithoutRights becomes;
// false with errno set when it cannot (only the superuser can).
bool giveToNobody(const std::string &path);

// The member names of a zip archive from its central directory, byte for byte.
std::vector<std::string> zipMembers(const std::string &path);
// The member names of a gzip-compressed tar archive from its headers, byte for byte
// (a long name from its own header); empty when gzip cannot read it.
std::vector<std::string> tgzMembers(const std::string &path);
// The type flag of each member of a tgz archive ('0' file, '5' folder, '2' link).
std::vector<char> tgzTypes(const std::string &path);
// The bytes of the files in an archive, in member order, as the real unzip or gzip gives them.
std::string zipData(const std::string &path);
std::string tgzData(const std::string &path);
// Whether each zip member is stored as a symbolic link (from its external attributes).
std::vector<bool> zipLinks(const std::string &path);

} // namespace scratch

#endif
