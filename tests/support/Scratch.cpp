// Test helpers: folders, the journal, programs and the archive readers.
#include "Scratch.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdint.h>
#include <string.h>

// These helpers let tests see results from outside: they list folders, read the journal back, run
// code or programs in child processes and take archives apart. Child output travels through a pipe
// in the same order each time: the parent closes its write end, readAll drains the pipe, and only
// then is the child waited for. Zip directories and tar headers are decoded here, byte by byte,
// and handed to a visitor, so the functions for names, links, types and data share one walk per
// format. Unpacking itself is left to gzip and unzip.
extern char **environ;

namespace scratch
{

const char *const kTestControls = "LD_PRELOAD=" BE_TEST_PRELOAD;

// A folder that cannot be opened gives an empty list, the same as an empty folder.
std::vector<std::string> listFolder(const std::string &path)
{
	std::vector<std::string> names;
	DIR *folder = opendir(path.c_str());
	if (folder == nullptr)
		return names;
	while (struct dirent *entry = readdir(folder)) {
		std::string name = entry->d_name;
		if (name != "." && name != "..")
			names.push_back(name);
	}
	closedir(folder);
	// readdir gives names in no particular order; sorting lets tests compare whole lists.
	std::sort(names.begin(), names.end());
	return names;
}

// One JSON value per line, in the order written. Empty lines are skipped, and a malformed line
// throws out of json::parse.
std::vector<json::Value> readJournal(const std::string &path)
{
	std::vector<json::Value> lines;
	std::istringstream in(readFile(path));
	std::string line;
	while (std::getline(in, line))
		if (!line.empty())
			lines.push_back(json::parse(line));
	return lines;
}

// Keeps the order of the journal. Every line must have an "event" field, as the lookup throws
// without one.
std::vector<json::Value> journalEvents(const std::string &path, const std::string &event)
{
	std::vector<json::Value> found;
	for (const json::Value &line : readJournal(path))
		if (line["event"].str() == event)
			found.push_back(line);
	return found;
}

// Reads until the end of the stream or an error. On a pipe the end comes only when all copies of
// the write end are closed, so callers must close their own first.
std::string readAll(int fd)
{
	std::string text;
	char buffer[8192];
	ssize_t got;
	while ((got = read(fd, buffer, sizeof buffer)) > 0)
		text.append(buffer, got);
	return text;
}

// Runs body in a forked copy of this process and returns its text. What body changes in memory
// stays in the child. Failures come back as text starting with "child:", so a body should not
// begin its own answer that way.
std::string answerInChild(const std::function<std::string()> &body)
{
	int ends[2];
	if (pipe(ends) != 0)
		return "child: no pipe";
	pid_t child = fork();
	if (child < 0) {
		close(ends[0]);
		close(ends[1]);
		return "child: no fork";
	}
	if (child == 0) {
		close(ends[0]);
		std::string answer = body();
		ssize_t written = write(ends[1], answer.data(), answer.size());
		// _exit skips the exit handlers and the flushing of stdio buffers inherited from the
		// parent, which would otherwise run or be printed twice. A short write is reported through
		// the exit status.
		_exit(written == (ssize_t)answer.size() ? 0 : 1);
	}
	close(ends[1]);
	// Read before waiting: a child with more to say than the pipe holds would block in write while
	// the parent blocked in waitpid.
	std::string answer = readAll(ends[0]);
	close(ends[0]);
	int status = 0;
	waitpid(child, &status, 0);
	if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
		return "child: ended with status " + std::to_string(status);
	return answer;
}

// Runs body as it is when the process is not root; otherwise the child becomes nobody first. The
// parent keeps its rights, since only the child changes its ids.
std::string answerWithoutRights(const std::function<std::string()> &body)
{
	return answerInChild([&body] {
		// The group goes first, because after setuid the process no longer has the right to change
		// it.
		if (geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0))
			return body();
		return std::string("child: cannot become nobody");
	});
}

// Hands over path and everything below it. FTW_PHYS and lchown act on links themselves, so nothing
// a link points to changes owner. The walk stops at the first entry that cannot be changed, and
// the result is then false.
bool giveToNobody(const std::string &path)
{
	return nftw(
	           path.c_str(),
	           [](const char *entry, const struct stat *, int, struct FTW *) {
		           return lchown(entry, 65534, 65534);
	           },
	           16, FTW_PHYS) == 0;
}

// Runs a program found through PATH and waits for it. The result is its exit status, 128 plus the
// number of the signal that ended it, 127 if it could not be started, or -1 if there was no pipe.
// For example, a program killed by signal 9 gives 137.
int runProgram(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
               std::string *output)
{
	std::vector<std::string> settings;
	for (char **e = environ; *e != nullptr; e++) {
		std::string setting = *e;
		std::string name = setting.substr(0, setting.find('='));
		// An inherited setting is dropped when the caller gives one of the same name; otherwise
		// the child would get both and might use the old one.
		bool replaced = false;
		for (const std::string &extra : environment)
			if (extra.substr(0, extra.find('=')) == name)
				replaced = true;
		if (!replaced)
			settings.push_back(setting);
	}
	settings.insert(settings.end(), environment.begin(), environment.end());

	std::vector<char *> args = cArgs(argv), envs = cArgs(settings);

	int pipeEnds[2];
	if (pipe(pipeEnds) != 0)
		return -1;
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
	// Standard output and standard error share the pipe, so output holds both in the order they
	// were written.
	posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
	posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
	posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
	pid_t child;
	int spawned = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), envs.data());
	posix_spawn_file_actions_destroy(&actions);
	// Without this the parent would hold a write end itself, and readAll would never see the end.
	close(pipeEnds[1]);
	std::string text = readAll(pipeEnds[0]);
	close(pipeEnds[0]);
	if (output != nullptr)
		*output = text;
	// No child exists in this case, so there is nothing to wait for; the text read is empty.
	if (spawned != 0)
		return 127;
	int status = 0;
	waitpid(child, &status, 0);
	if (WIFSIGNALED(status))
		return 128 + WTERMSIG(status);
	return WEXITSTATUS(status);
}

// Reads four bytes with the lowest first: 50 4B 01 02 gives 0x02014b50. The casts to uint8_t keep
// bytes from 0x80 up from being extended as negative numbers. The caller must make sure that the
// bytes exist.
static uint32_t le32(const std::string &b, size_t at)
{
	return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 |
	       uint32_t(uint8_t(b[at + 3])) << 24;
}

static uint16_t le16(const std::string &b, size_t at)
{
	return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

// Walks the central directory: signature, fixed 46 bytes, then name, extra and comment.
template <typename Visit> static void forEachZipEntry(const std::string &bytes, Visit visit)
{
	// The end record follows the directory, so the search runs from the back. It has 22 fixed
	// bytes, with the number of entries at 10 and the offset of the directory at 16.
	size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
	if (end == std::string::npos || end + 22 > bytes.size())
		return;
	size_t count = le16(bytes, end + 10);
	size_t at = le32(bytes, end + 16);
	for (size_t i = 0; i < count && at + 46 <= bytes.size(); i++) {
		if (le32(bytes, at) != 0x02014b50)
			return;
		size_t nameLength = le16(bytes, at + 28);
		size_t extraLength = le16(bytes, at + 30);
		size_t commentLength = le16(bytes, at + 32);
		// The external attributes; zipLinks reads the Unix mode from their upper half.
		uint32_t external = le32(bytes, at + 38);
		visit(bytes.substr(at + 46, nameLength), external);
		// The next entry starts after the three parts of variable length: a name of 5 bytes
		// without extra or comment moves on by 51.
		at += 46 + nameLength + extraLength + commentLength;
	}
}

std::vector<std::string> zipMembers(const std::string &path)
{
	std::vector<std::string> names;
	forEachZipEntry(readFile(path),
	                [&](const std::string &name, uint32_t) { names.push_back(name); });
	return names;
}

// One flag per entry, in the same order as zipMembers, so the two lists can be matched by index.
std::vector<bool> zipLinks(const std::string &path)
{
	std::vector<bool> links;
	forEachZipEntry(readFile(path), [&](const std::string &, uint32_t external) {
		// For a link with mode 0120777 the upper half is 0xA1FF, and masking with S_IFMT leaves
		// 0xA000, which is S_IFLNK.
		links.push_back(((external >> 16) & S_IFMT) == S_IFLNK);
	});
	return links;
}

// What a tool writes on its standard output, reading input (a path, or none) on its standard input;
// empty unless it succeeds.
static std::string toolOutput(std::vector<const char *> args, const char *input)
{
	std::string bytes;
	int pipeEnds[2];
	if (pipe(pipeEnds) != 0)
		return bytes;
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 0, input != nullptr ? input : "/dev/null", O_RDONLY,
	                                 0);
	posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
	// Messages of the tool are thrown away so that they cannot mix with the bytes wanted.
	posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
	// posix_spawnp needs a null pointer at the end of the list; args is a copy, so the caller's
	// list is untouched.
	args.push_back(nullptr);
	pid_t child;
	int spawned = posix_spawnp(&child, args[0], &actions, nullptr,
	                           const_cast<char *const *>(args.data()), environ);
	posix_spawn_file_actions_destroy(&actions);
	close(pipeEnds[1]);
	bytes = readAll(pipeEnds[0]);
	close(pipeEnds[0]);
	if (spawned == 0) {
		int status = 0;
		waitpid(child, &status, 0);
		// Partial output of a failed tool is dropped, so a damaged archive reads as empty rather
		// than as a shorter one.
		if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
			bytes.clear();
	}
	return bytes;
}

// gzip reads the archive on its standard input, so no name of it ever passes through a shell.
static std::string gunzip(const std::string &path)
{
	return toolOutput({"gzip", "-dc"}, path.c_str());
}

// Reads digits up to the first other character, the NUL or blank that ends a tar number:
// "00000001750" gives 1000.
static size_t octal(const std::string &field)
{
	size_t value = 0;
	for (char c : field) {
		if (c < '0' || c > '7')
			break;
		value = value * 8 + (c - '0');
	}
	return value;
}

// Tar headers are 512-byte blocks; GNU tar gives a long name in an 'L' block before its member,
// whose data follows its header.
template <typename Visit> static void forEachTarMember(const std::string &tar, Visit visit)
{
	std::string longName;
	bool haveLongName = false;
	for (size_t at = 0; at + 512 <= tar.size();) {
		std::string header = tar.substr(at, 512);
		// A block of zeros marks the end of the archive.
		if (header.find_first_not_of('\0') == std::string::npos)
			break;
		// Going through c_str() cuts the field at its first NUL; a name that fills all 100 bytes
		// has none and is kept whole.
		std::string name = header.substr(0, 100).c_str();
		std::string prefix = header.substr(345, 155).c_str();
		size_t size = octal(header.substr(124, 12));
		char type = header[156];
		// Data is padded to whole blocks: 700 bytes take (700 + 511) / 512 = 2 blocks, so the next
		// header is 512 + 1024 bytes further on.
		size_t dataBlocks = (size + 511) / 512;
		if (type == 'L') {
			longName = tar.substr(at + 512, size);
			// The stored name ends with a NUL that counts in its size; this cuts it off.
			longName = longName.c_str();
			haveLongName = true;
		} else {
			if (haveLongName)
				name = longName;
			else if (!prefix.empty() && header.compare(257, 5, "ustar") == 0)
				name = prefix + "/" + name;
			// Old archives mark a plain file with a NUL type; it is passed on as '0' so that
			// visitors need to know only one.
			visit(name, type == '\0' ? '0' : type, tar.substr(at + 512, size));
			// A long name is for the next member only.
			haveLongName = false;
		}
		at += 512 + dataBlocks * 512;
	}
}

// Names in archive order, empty if gzip fails. An 'L' block is not listed as a member of its own.
std::vector<std::string> tgzMembers(const std::string &path)
{
	std::vector<std::string> names;
	forEachTarMember(gunzip(path), [&](const std::string &name, char, const std::string &) {
		names.push_back(name);
	});
	return names;
}

std::vector<char> tgzTypes(const std::string &path)
{
	std::vector<char> types;
	forEachTarMember(gunzip(path), [&](const std::string &, char type, const std::string &) {
		types.push_back(type);
	});
	return types;
}

// Joins the contents of the plain files in archive order with nothing between them; links and
// folders add nothing.
std::string tgzData(const std::string &path)
{
	std::string data;
	forEachTarMember(gunzip(path), [&](const std::string &, char type, const std::string &bytes) {
		if (type == '0')
			data += bytes;
	});
	return data;
}

// The contents of the members, written one after another by unzip -p; empty if unzip fails.
std::string zipData(const std::string &path)
{
	// unzip takes wildcards in the archive's name, so it reads a copy under a plain one.
	Folder place;
	std::string copy = place / "probe.zip";
	writeFile(copy, readFile(path));
	return toolOutput({"unzip", "-p", copy.c_str()}, nullptr);
}

} // namespace scratch
