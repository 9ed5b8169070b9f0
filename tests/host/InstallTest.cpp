// The installed host and add-ons, and each file manager's menu run as that file manager runs
// it, on names that a shell or a careless split would change.
#include "Deliverables.h"
#include "FileManagers.h"
#include "ManualPage.h"
#include "MenuStamps.h"
#include "ProductVersion.h"
#include "Scratch.h"
#include "host/InstallLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fnmatch.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace
{

// The install's layout under its prefix, as the build lays it out.
const std::string kLib = host::kLibraryFolder;
const std::string kLibTop = kLib.substr(0, kLib.find('/'));
const std::string kAddOns = host::kAddOnsFolder;
const std::string kManifest = host::kInstallManifest;
const std::string kDocs = host::kDocumentFolder;
const std::vector<std::string> kLibraries = [] {
	std::vector<std::string> all(std::begin(host::kImageLibraries),
	                             std::end(host::kImageLibraries));
	all.insert(all.end(), std::begin(host::kModules), std::end(host::kModules));
	return all;
}();

struct Result {
	int status = -1; // exit status, or 128 + signal
	std::string out; // standard output and error together
};

mode_t modeOf(const std::string &path)
{
	struct stat info;
	return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// In /tmp, whatever TMPDIR says, so that nobody can reach it where a test needs that.
std::string makeScratch(const char *what)
{
	std::string pattern = std::string("/tmp/") + what + "-XXXXXX";
	if (::mkdtemp(pattern.data()) == nullptr)
		return "";
	return pattern;
}

// Runs argv in folder with only the given settings beside PATH and the sanitizers' options: no
// library path, no display, no home but the one given.
Result run(const std::vector<std::string> &argv, const std::string &folder,
           const std::vector<std::string> &settings)
{
	std::vector<std::string> environment = settings;
	for (char **e = environ; *e != nullptr; e++) {
		const std::string setting = *e;
		const std::string name = setting.substr(0, setting.find('='));
		// A setting given wins: a shell takes the last of two of one name, getenv the first.
		const bool given = std::any_of(settings.begin(), settings.end(), [&](const std::string &s) {
			return s.rfind(name + "=", 0) == 0;
		});
		if (!given && (name == "PATH" || name == "TMPDIR" || name == "TZ" ||
		               name.find("SAN_OPTIONS") != std::string::npos))
			environment.push_back(setting);
	}
	std::vector<char *> args = scratch::cArgs(argv), env = scratch::cArgs(environment);

	char outPattern[] = "/tmp/install-test-out-XXXXXX";
	const int out = ::mkstemp(outPattern);
	Result result;
	if (out < 0) {
		result.out = "cannot make an output file";
		return result;
	}
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_adddup2(&actions, out, 1);
	posix_spawn_file_actions_adddup2(&actions, out, 2);
	posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
	pid_t pid = 0;
	const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
	posix_spawn_file_actions_destroy(&actions);
	::close(out);
	if (spawned != 0) {
		result.out = "cannot start " + argv[0] + ": " + std::strerror(spawned);
		::unlink(outPattern);
		return result;
	}
	int status = 0;
	while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
	}
	result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
	result.out = scratch::readFile(outPattern);
	::unlink(outPattern);
	return result;
}

// What a program finds in the PATH, as the shell would find it.
std::string onPath(const std::string &program)
{
	const char *path = std::getenv("PATH");
	std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
	for (std::string folder; std::getline(folders, folder, ':');)
		if (::access((folder + "/" + program).c_str(), X_OK) == 0)
			return folder + "/" + program;
	return "";
}

// A value of a desktop-entry style file, its escapes undone.
std::string keyValue(const std::string &text, const std::string &group, const std::string &key)
{
	std::istringstream in(text);
	std::string current;
	for (std::string line; std::getline(in, line);) {
		if (!line.empty() && line[0] == '[')
			current = line.substr(1, line.find(']') - 1);
		else if (current == group && line.rfind(key + "=", 0) == 0) {
			std::string value;
			for (size_t i = key.size() + 1; i < line.size(); i++) {
				if (line[i] == '\\' && i + 1 < line.size()) {
					const char c = line[++i];
					value += c == 's'   ? ' '
					         : c == 'n' ? '\n'
					         : c == 't' ? '\t'
					         : c == 'r' ? '\r'
					                    : c;
				} else {
					value += line[i];
				}
			}
			return value;
		}
	}
	return "";
}

// The Exec line's arguments by the Desktop Entry rules: words apart at blanks, a double-quoted
// word with \" \` \$ \\ inside.
std::vector<std::string> desktopWords(const std::string &line)
{
	std::vector<std::string> words;
	size_t i = 0;
	while (i < line.size()) {
		if (line[i] == ' ') {
			i++;
			continue;
		}
		std::string word;
		if (line[i] == '"') {
			for (i++; i < line.size() && line[i] != '"'; i++) {
				if (line[i] == '\\' && i + 1 < line.size())
					i++;
				word += line[i];
			}
			i++;
		} else {
			for (; i < line.size() && line[i] != ' '; i++)
				word += line[i];
		}
		words.push_back(word);
	}
	return words;
}

// A word quoted for the shell, as Thunar and Nemo quote each selected path.
std::string shellQuoted(const std::string &text)
{
	std::string word = "'";
	for (char c : text)
		word += c == '\'' ? std::string("'\\''") : std::string(1, c);
	return word + "'";
}

// The command line split into words as a shell splits it, and nothing run or expanded.
std::vector<std::string> shellWords(const std::string &line)
{
	std::vector<std::string> words;
	std::string word;
	bool inWord = false;
	for (size_t i = 0; i < line.size(); i++) {
		const char c = line[i];
		if (c == ' ' || c == '\t' || c == '\n') {
			if (inWord)
				words.push_back(word);
			word.clear();
			inWord = false;
			continue;
		}
		inWord = true;
		if (c == '\'') {
			const size_t end = line.find('\'', i + 1);
			if (end == std::string::npos) {
				ADD_FAILURE() << "an open single quote in " << line;
				return words;
			}
			word += line.substr(i + 1, end - i - 1);
			i = end;
		} else if (c == '"') {
			for (i++; i < line.size() && line[i] != '"'; i++) {
				if (line[i] == '\\' && i + 1 < line.size() && std::strchr("$`\"\\\n", line[i + 1]))
					i++;
				word += line[i];
			}
		} else if (c == '\\' && i + 1 < line.size()) {
			if (line[++i] != '\n')
				word += line[i];
		} else {
			word += c;
		}
	}
	if (inWord)
		words.push_back(word);
	return words;
}

// An action's Exec line as Nemo 5.6.4 makes it, %F replaced by the paths quoted for its Quote key,
// then split into words as a shell would.
std::vector<std::string> nemoLine(const std::string &exec, const std::string &quote,
                                  const std::vector<std::string> &paths)
{
	std::string quoted;
	for (const std::string &path : paths) {
		std::string word;
		if (quote == "single") {
			word = shellQuoted(path);
		} else if (quote == "double") {
			word = "\"";
			for (char c : path)
				word +=
				    std::strchr("\"\\$`", c) != nullptr ? std::string("\\") + c : std::string(1, c);
			word += "\"";
		} else {
			// Nemo's own escape for an unquoted path loses what follows a line break.
			if (path.find('\n') != std::string::npos) {
				ADD_FAILURE() << "with Quote=" << quote << ", Nemo mangles the path " << path;
				return {};
			}
			for (char c : path)
				word += std::strchr(" \t'\"\\$`;*()&|<>", c) != nullptr ? std::string("\\") + c
				                                                        : std::string(1, c);
		}
		quoted += (quoted.empty() ? "" : " ") + word;
	}
	std::string line = exec;
	const size_t at = line.find("%F");
	EXPECT_NE(at, std::string::npos) << exec;
	if (at != std::string::npos)
		line.replace(at, 2, quoted);
	return shellWords(line);
}

// The command of one of Thunar's actions, by its unique id, with the XML escapes undone.
std::string thunarCommand(const std::string &xml, const std::string &id)
{
	const size_t at = xml.find("<unique-id>" + id + "</unique-id>");
	if (at == std::string::npos)
		return "";
	const size_t begin = xml.rfind("<action>", at);
	const size_t end = xml.find("</action>", at);
	const size_t command = xml.find("<command>", begin);
	if (begin == std::string::npos || command == std::string::npos || command > end)
		return "";
	const size_t start = command + std::strlen("<command>");
	const std::string text = xml.substr(start, xml.find("</command>", start) - start);
	std::string out;
	for (size_t i = 0; i < text.size(); i++) {
		if (text[i] != '&') {
			out += text[i];
			continue;
		}
		const size_t semicolon = text.find(';', i);
		const std::string entity = text.substr(i, semicolon - i + 1);
		out += entity == "&amp;"    ? "&"
		       : entity == "&lt;"   ? "<"
		       : entity == "&gt;"   ? ">"
		       : entity == "&quot;" ? "\""
		                            : "'";
		i = semicolon;
	}
	return out;
}

// Every path below folder, links and all, as find gives them, each with its kind and mode.
std::vector<std::string> everythingIn(const std::string &folder)
{
	const Result found =
	    run({onPath("find"), folder, "-mindepth", "1", "-printf", "%p %y %m\\n"}, "/", {});
	std::vector<std::string> paths;
	std::istringstream lines(found.out);
	for (std::string line; std::getline(lines, line);)
		paths.push_back(line);
	std::sort(paths.begin(), paths.end());
	return paths;
}

size_t count(const std::string &text, const std::string &part)
{
	size_t n = 0;
	for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
		n++;
	return n;
}

// Names that a shell, a split at blanks or newlines, or an option parser would change.
const std::vector<std::string> kHostileNames = {
    "two  blanks", "it's", "say \"hi\"", "$HOME and $(touch pwned)", "`touch pwned`",
    "new\nline",   "-n",   "--help",     "back\\slash\\n",           "\xff\xfe not UTF-8 \xe9",
    "a folder; *",
};
const char kFolderEntry[] = "a folder; *"; // holds a file "inner"

struct Variant {
	std::string id;                        // as the menus name it
	deliverables::Deliverable deliverable; // its add-on
	int stamp;                             // 0 none, 1 date first, 2 date last
	std::string label;                     // the script's name
	std::string nemo;                      // the Nemo action's file, which Nemo sorts by name
};

// In the order every menu shows them: each deliverable of the build, plain, with the date first,
// with the date last (packlet, packlet-date-first, ..., crushlet-date-last).
std::vector<Variant> variants()
{
	std::vector<Variant> all;
	for (const deliverables::Deliverable &deliverable : deliverables::all()) {
		std::string lower = deliverable.name;
		for (char &c : lower)
			c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
		for (int stamp = 0; stamp < static_cast<int>(std::size(host::kMenuStamps)); stamp++) {
			const std::string id = lower + host::kMenuStamps[stamp].id;
			all.push_back(Variant{id, deliverable, stamp,
			                      deliverable.name + std::string(host::kMenuStamps[stamp].label),
			                      "packlet-crushlet-" + std::to_string(all.size() + 1) + "-" + id +
			                          ".nemo_action"});
		}
	}
	return all;
}
const std::vector<Variant> kVariants = variants();

// Installs the build into one scratch prefix for the whole suite.
// The first setting of the tests' controls that file names, or "": what ships names none.
std::string testSettingIn(const std::string &file)
{
	const std::string bytes = scratch::readFile(file);
	for (const char *name : {"BE_FAIL_CREATION", "BE_ALERT_ANSWERS", "BE_JOURNAL", "BE_SCREEN"})
		if (bytes.find(name) != std::string::npos)
			return name;
	return "";
}

class Installed : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		sScratch = makeScratch("install-test-prefix");
		ASSERT_FALSE(sScratch.empty()) << std::strerror(errno);
		// A prefix whose path the menus must quote for each way they are read.
		sPrefix = sScratch + "/the 'prefix' of $HOME `id` \"here\"";
		const Result install =
		    run({CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", sPrefix}, "/", {});
		ASSERT_EQ(install.status, 0) << install.out;
		sManifest = scratch::readFile(std::string(BUILD_DIR) + "/install_manifest.txt");
	}
	static void TearDownTestSuite() { scratch::removeAll(sScratch); }

	void SetUp() override
	{
		ASSERT_FALSE(sPrefix.empty());
		fRoot = makeScratch("install-test");
		ASSERT_FALSE(fRoot.empty()) << std::strerror(errno);
		fHome = fRoot + "/home";
		ASSERT_EQ(::mkdir(fHome.c_str(), 0755), 0);
		fHost = sPrefix + "/bin/tracker-host";
	}
	void TearDown() override { scratch::removeAll(fRoot); }

	// A zip earlier on PATH that fails for an entry named "broken"; gives the PATH setting.
	std::string zipFailingOnBroken() const
	{
		EXPECT_EQ(::mkdir((fRoot + "/tools").c_str(), 0755), 0);
		scratch::writeFile(fRoot + "/tools/zip",
		                   "#!/bin/sh\ncase \"$*\" in *broken*) exit 1;; esac\nexec " +
		                       onPath("zip") + " \"$@\"\n",
		                   0755);
		const char *path = getenv("PATH");
		return "PATH=" + fRoot + "/tools:" + (path ? path : "");
	}

	std::vector<std::string> settings(const std::vector<std::string> &extra = {}) const
	{
		// The first of two settings of one name is the one a program reads.
		std::vector<std::string> all = extra;
		all.insert(all.end(), {"HOME=" + fHome, "BE_ALERT_ANSWERS=0"});
		return all;
	}

	Result host(const std::vector<std::string> &args, const std::string &folder,
	            const std::vector<std::string> &extra = {})
	{
		std::vector<std::string> argv = {fHost};
		argv.insert(argv.end(), args.begin(), args.end());
		return run(argv, folder, settings(extra));
	}

	static std::string sScratch, sPrefix, sManifest;
	std::string fRoot, fHome, fHost;
};

std::string Installed::sScratch, Installed::sPrefix, Installed::sManifest;

TEST_F(Installed, HostFindsTheLibrariesAndTheAddOnsBesideItself)
{
	const std::string addOns = sPrefix + "/" + kAddOns;
	const Result listed = host({"--list"}, fRoot);
	EXPECT_EQ(listed.status, 0) << listed.out;
	struct Want {
		std::string file;
		std::string runpath;
	};
	std::vector<Want> wants = {{fHost, "$ORIGIN/" + std::string(host::kLibrariesFromHost)},
	                           {sPrefix + "/" + kLib + "/libbe.so", "$ORIGIN"}};
	std::vector<std::string> names;
	for (const deliverables::Deliverable &deliverable : deliverables::all()) {
		names.push_back(deliverable.name);
		wants.push_back({addOns + "/" + deliverable.name, "$ORIGIN/../..:" + sPrefix + "/" + kLib});
	}
	// Each installed add-on, by name.
	std::sort(names.begin(), names.end());
	std::string listing;
	for (const std::string &name : names)
		listing += name + "\t" + addOns + "/" + name + "\n";
	EXPECT_EQ(listed.out, listing);

	for (const Want &want : wants) {
		SCOPED_TRACE(want.file);
		const Result dynamic = run({READELF, "-d", want.file}, "/", {});
		EXPECT_NE(dynamic.out.find("Library runpath: [" + want.runpath + "]"), std::string::npos)
		    << dynamic.out;
		EXPECT_EQ(dynamic.out.find(BUILD_DIR), std::string::npos) << dynamic.out;
	}

	// Started by itself from the prefix, an image finds its libraries; answering "Don't Touch
	// Me !" leaves it where it is.
	for (const deliverables::Deliverable &deliverable : deliverables::all()) {
		const std::string image = deliverable.name;
		const Result alone = run({addOns + "/" + image}, fRoot, settings());
		EXPECT_EQ(alone.status, 0) << image << ": " << alone.out;
		EXPECT_TRUE(scratch::exists(addOns + "/" + image));
	}

	// The system menus start the installed host.
	const std::string menu =
	    scratch::readFile(sPrefix + "/share/kio/servicemenus/packlet-crushlet.desktop");
	EXPECT_EQ(desktopWords(keyValue(menu, "Desktop Action packlet", "Exec"))[0], fHost) << menu;
	for (const Variant &variant : kVariants) {
		const std::string action =
		    scratch::readFile(sPrefix + "/share/nemo/actions/" + variant.nemo);
		EXPECT_EQ(shellWords(keyValue(action, "Nemo Action", "Exec"))[0], fHost) << action;
	}
}

// The X libraries come only with the X display's module: an install without it still archives,
// on no display, and says once why there is no X display.
TEST_F(Installed, WithoutTheX11ModuleThereIsNoXDisplaySaidOnce)
{
	const std::string copy = fRoot + "/copy";
	ASSERT_EQ(::mkdir(copy.c_str(), 0755), 0);
	const Result copied =
	    run({onPath("cp"), "-a", sPrefix + "/bin", sPrefix + "/" + kLibTop, copy}, "/", {});
	ASSERT_EQ(copied.status, 0) << copied.out;
	ASSERT_EQ(::unlink((copy + "/" + kLib + "/libbe_x11.so").c_str()), 0);
	scratch::writeFile(fRoot + "/notes", "notes\n");
	scratch::writeFile(fRoot + "/other", "other\n");
	scratch::writeFile(fRoot + "/broken", "broken\n");
	// A failed archive's alert and the summary ask for the display too.
	const std::vector<std::string> display = {
	    "DISPLAY=:65000", "BE_DISPLAY=", "BE_ALERT_ANSWERS=", zipFailingOnBroken()};
	const Result ran = run({copy + "/bin/tracker-host", "Packlet", "--files", "notes", "broken"},
	                       fRoot, settings(display));
	EXPECT_EQ(ran.status, 3) << ran.out;
	EXPECT_TRUE(scratch::exists(fRoot + "/notes.zip")) << ran.out;
	EXPECT_EQ(count(ran.out, "there is no X display without the module"), 1u) << ran.out;
	EXPECT_NE(ran.out.find("libbe_x11.so"), std::string::npos) << ran.out;

	const std::vector<std::string> asked = {"DISPLAY=:65000", "BE_DISPLAY=x11"};
	const Result x11 =
	    run({copy + "/bin/tracker-host", "Packlet", "--files", "other"}, fRoot, settings(asked));
	EXPECT_EQ(x11.status, 1) << x11.out;
	EXPECT_NE(x11.out.find("windows on X11 were asked for"), std::string::npos) << x11.out;
}

// What the manifest names is what an uninstall removes: every file the install laid out.
TEST_F(Installed, TheManifestNamesEveryInstalledFile)
{
	const auto sortedLines = [](const std::string &text) {
		std::vector<std::string> result;
		std::istringstream in(text);
		for (std::string line; std::getline(in, line);)
			result.push_back(line);
		std::sort(result.begin(), result.end());
		return result;
	};
	const Result found = run({onPath("find"), sPrefix, "-type", "f"}, "/", {});
	ASSERT_EQ(found.status, 0) << found.out;
	EXPECT_EQ(sortedLines(sManifest), sortedLines(found.out));

	// The install's own manifest, which --uninstall reads, names the same files.
	std::string own;
	std::istringstream lines(scratch::readFile(sPrefix + "/" + kManifest));
	for (std::string line; std::getline(lines, line);)
		if (line.rfind("file ", 0) == 0)
			own += sPrefix + "/" + line.substr(5) + "\n";
	EXPECT_EQ(sortedLines(own), sortedLines(found.out));
}

// What ships reads no test control: no installed file so much as names one, and the installed
// host and images do with them set what they do without. The build's programs, started with the
// tests' controls, do heed them.
TEST_F(Installed, NoInstalledFileHeedsATestSetting)
{
	std::istringstream files(sManifest);
	for (std::string file; std::getline(files, file);)
		EXPECT_EQ(testSettingIn(file), "") << file;

	// One entry archived, one whose zip fails: a window, an alert and the summary.
	const std::string tools = zipFailingOnBroken();
	const std::string heeded = fRoot + "/heeded";
	const std::vector<std::string> controls = {"BE_FAIL_CREATION=BWindow:1,BAlert:1,BApplication:1",
	                                           "BE_ALERT_ANSWERS=2,1,1", "BE_JOURNAL=" + heeded,
	                                           "BE_SCREEN=200x100"};
	const std::string work = fRoot + "/work";
	const auto journalOfARun = [&](const std::string &hostPath, const std::string &addOn,
	                               std::vector<std::string> extra) {
		scratch::removeAll(work);
		EXPECT_EQ(::mkdir(work.c_str(), 0755), 0);
		scratch::writeFile(work + "/notes", "notes\n");
		scratch::writeFile(work + "/broken", "broken\n");
		extra.push_back(tools);
		const Result ran =
		    run({hostPath, "--journal", fRoot + "/journal", addOn, "--files", "notes", "broken"},
		        work, settings(extra));
		EXPECT_EQ(ran.status, 3) << ran.out;
		EXPECT_TRUE(scratch::exists(work + "/notes.zip")) << ran.out;
		const std::string journal = scratch::readFile(fRoot + "/journal");
		::unlink((fRoot + "/journal").c_str());
		return journal;
	};
	const std::string plain = journalOfARun(fHost, "Packlet", {});
	ASSERT_NE(plain.find("\"event\":\"alert\""), std::string::npos) << plain;
	EXPECT_EQ(journalOfARun(fHost, "Packlet", controls), plain);
	EXPECT_FALSE(scratch::exists(heeded));
	// Started by itself, an installed image asks as ever: nobody answers, so it stays.
	const std::string image = sPrefix + "/" + kAddOns + "/Packlet";
	const Result alone = run({image}, fRoot, settings(controls));
	EXPECT_EQ(alone.status, 0) << alone.out;
	EXPECT_NE(alone.out.find("Install Myself !"), std::string::npos) << alone.out;
	EXPECT_TRUE(scratch::exists(image));
	EXPECT_FALSE(scratch::exists(heeded));

	// The build's host with the controls: no status window, the alerts answered from the list.
	std::vector<std::string> tested = controls;
	tested.push_back(scratch::kTestControls);
	const std::string changed = journalOfARun(std::string(BUILD_DIR) + "/tracker-host",
	                                          std::string(BUILD_DIR) + "/Packlet", tested);
	EXPECT_NE(changed, plain);
	EXPECT_EQ(changed.find("\"event\":\"window-shown\""), std::string::npos) << changed;
}

TEST_F(Installed, UserAddOnComesFirstAndLoadsWhereverItLies)
{
	// A copy of the installed image in the user's folder: its own RUNPATH leads nowhere there.
	const std::string user = fHome + "/config/add-ons/Tracker";
	ASSERT_EQ(run({"/bin/mkdir", "-p", user}, "/", {}).status, 0);
	ASSERT_EQ(run({"/bin/cp", sPrefix + "/" + kAddOns + "/Packlet", user}, "/", {}).status, 0);
	const Result listed = host({"--list"}, fRoot);
	// The user's folder first, as a bare name looks.
	EXPECT_EQ(listed.out, "Packlet\t" + user + "/Packlet\nCrushlet\t" + sPrefix + "/" + kAddOns +
	                          "/Crushlet\n");

	ASSERT_EQ(::mkdir((fRoot + "/A").c_str(), 0755), 0);
	ASSERT_EQ(::mkdir((fRoot + "/B").c_str(), 0755), 0);
	scratch::writeFile(fRoot + "/A/x", "x\n");
	scratch::writeFile(fRoot + "/B/y z", "y z\n");
	const Result packed = host({"Packlet", "--files", "A/x", "B/y z"}, fRoot);
	EXPECT_EQ(packed.status, 0) << packed.out;
	EXPECT_EQ(scratch::listFolder(fRoot + "/A"), (std::vector<std::string>{"x", "x.zip"}));
	EXPECT_EQ(scratch::listFolder(fRoot + "/B"), (std::vector<std::string>{"y z", "y z.zip"}));
	const Result listing = run({onPath("unzip"), "-p", fRoot + "/B/y z.zip"}, fRoot, {});
	EXPECT_EQ(listing.out, "y z\n");
}

// Each mechanism, given the selection, runs what the file manager would run.
struct Mechanism {
	const char *name;
	// Runs the variant on entries (names) of folders; gives what it printed.
	std::function<Result(const Variant &, const std::vector<std::string> &folders,
	                     const std::vector<std::string> &entries)>
	    launch;
};

class Integrated : public Installed
{
protected:
	void SetUp() override
	{
		Installed::SetUp();
		fData = fRoot + "/data";
		fConfig = fRoot + "/config";
		// No system folder of the machine's: only the ones a case lays out.
		fXdg = {"XDG_DATA_HOME=" + fData, "XDG_CONFIG_HOME=" + fConfig,
		        "XDG_CONFIG_DIRS=" + fRoot + "/system", "XDG_DATA_DIRS=" + fRoot + "/system"};
	}

	Result integrate(const char *how = "--integrate") { return host({how}, fRoot, fXdg); }

	// The date as the add-ons stamped it a moment ago: now, or before a midnight just passed.
	static std::vector<std::string> stamps(int stamp)
	{
		std::vector<std::string> result;
		for (time_t when : {std::time(nullptr) - 120, std::time(nullptr)}) {
			struct tm local;
			localtime_r(&when, &local);
			char text[32];
			std::strftime(text, sizeof text, stamp == 1 ? "%Y-%m-%d." : "_%d%m%Y", &local);
			result.push_back(text);
		}
		return result;
	}

	// Two folders of hostile entries, each file holding its own path.
	std::vector<std::string> makeFolders(const std::string &base)
	{
		const std::vector<std::string> folders = {base + "/first ' folder",
		                                          base + "/second $(touch pwned) `folder`"};
		EXPECT_EQ(::mkdir(base.c_str(), 0755), 0);
		for (const std::string &folder : folders) {
			EXPECT_EQ(::mkdir(folder.c_str(), 0755), 0);
			for (const std::string &name : kHostileNames) {
				if (name == kFolderEntry) {
					EXPECT_EQ(::mkdir((folder + "/" + name).c_str(), 0755), 0);
					scratch::writeFile(folder + "/" + name + "/inner",
					                   folder + "/" + name + "/inner\n");
				} else {
					scratch::writeFile(folder + "/" + name, folder + "/" + name + "\n");
				}
			}
		}
		return folders;
	}

	// Every entry got exactly one archive beside it, and the real tools find the entry in it.
	void checkArchives(const Variant &variant, const std::vector<std::string> &folders,
	                   const std::string &out)
	{
		const std::string &suffix = variant.deliverable.suffix;
		for (const std::string &folder : folders) {
			std::vector<std::string> left = scratch::listFolder(folder);
			for (const std::string &name : kHostileNames) {
				SCOPED_TRACE(folder + " / " + name);
				std::string archive;
				for (const std::string &stamp :
				     variant.stamp == 0 ? std::vector<std::string>{""} : stamps(variant.stamp)) {
					const std::string candidate = variant.stamp == 1   ? stamp + name + suffix
					                              : variant.stamp == 2 ? name + stamp + suffix
					                                                   : name + suffix;
					if (scratch::exists(folder + "/" + candidate))
						archive = candidate;
				}
				ASSERT_FALSE(archive.empty()) << "no archive; the run said: " << out;
				left.erase(std::remove(left.begin(), left.end(), archive), left.end());
				left.erase(std::remove(left.begin(), left.end(), name), left.end());

				const bool isFolder = name == kFolderEntry;
				const std::string content = folder + "/" + name + (isFolder ? "/inner\n" : "\n");
				const std::string path = folder + "/" + archive;
				if (variant.deliverable.format == deliverables::Format::zip) {
					// unzip tells the members' data, and what they are named from the archive's
					// own directory: unzip changes bytes of a name that no terminal shows.
					EXPECT_EQ(run({onPath("unzip"), "-tqq", path}, fRoot, {}).status, 0);
					EXPECT_EQ(run({onPath("unzip"), "-p", path}, fRoot, {}).out, content);
					std::vector<std::string> members = scratch::zipMembers(path);
					for (std::string &member : members)
						if (member.rfind("./", 0) == 0)
							member.erase(0, 2);
					const std::vector<std::string> want =
					    isFolder ? std::vector<std::string>{name + "/", name + "/inner"}
					             : std::vector<std::string>{name};
					EXPECT_EQ(members, want);
					continue;
				}
				const std::string unpacked = fRoot + "/unpacked";
				ASSERT_EQ(::mkdir(unpacked.c_str(), 0755), 0);
				const Result unpack = run({onPath("tar"), "-xzf", path, "-C", unpacked}, fRoot, {});
				EXPECT_EQ(unpack.status, 0) << unpack.out;
				EXPECT_EQ(scratch::readFile(unpacked + "/" + name + (isFolder ? "/inner" : "")),
				          content);
				EXPECT_EQ(scratch::listFolder(unpacked), std::vector<std::string>{name});
				scratch::removeAll(unpacked);
			}
			EXPECT_EQ(left, std::vector<std::string>{}) << "more in " << folder;
		}
	}

	std::vector<Mechanism> mechanisms()
	{
		auto absolutePaths = [](const std::vector<std::string> &folders,
		                        const std::vector<std::string> &entries) {
			std::vector<std::string> paths;
			for (const std::string &folder : folders)
				for (const std::string &entry : entries)
					paths.push_back(folder + "/" + entry);
			return paths;
		};
		// %F as Thunar and Nemo expand it: each path quoted, then the line split as a shell would.
		auto quotedLine = [=](const std::string &command, const std::vector<std::string> &folders,
		                      const std::vector<std::string> &entries) {
			std::string quoted;
			for (const std::string &path : absolutePaths(folders, entries))
				quoted += (quoted.empty() ? "" : " ") + shellQuoted(path);
			std::string line = command;
			const size_t at = line.find("%F");
			EXPECT_NE(at, std::string::npos) << command;
			if (at != std::string::npos)
				line.replace(at, 2, quoted);
			return shellWords(line);
		};
		// A script starts in the folder shown with the entries' names, once per folder window.
		auto byNames = [=](const std::string &scripts) {
			return [=](const Variant &variant, const std::vector<std::string> &folders,
			           const std::vector<std::string> &entries) {
				Result all{0, ""};
				for (const std::string &folder : folders) {
					std::vector<std::string> argv = {scripts + "/" + variant.label};
					argv.insert(argv.end(), entries.begin(), entries.end());
					const Result one = run(argv, folder, settings());
					all.status |= one.status;
					all.out += one.out;
				}
				return all;
			};
		};
		// Or with full paths, which may lie in other folders.
		auto byPaths = [=](const std::string &scripts) {
			return [=](const Variant &variant, const std::vector<std::string> &folders,
			           const std::vector<std::string> &entries) {
				std::vector<std::string> argv = {scripts + "/" + variant.label};
				for (const std::string &path : absolutePaths(folders, entries))
					argv.push_back(path);
				return run(argv, folders[0], settings());
			};
		};
		return {
		    {"Dolphin",
		     [=](const Variant &variant, const std::vector<std::string> &folders,
		         const std::vector<std::string> &entries) {
			     const std::string menu =
			         scratch::readFile(fData + "/kio/servicemenus/packlet-crushlet.desktop");
			     std::vector<std::string> argv;
			     for (const std::string &word : desktopWords(
			              keyValue(menu, std::string("Desktop Action ") + variant.id, "Exec"))) {
				     if (word != "%F") {
					     argv.push_back(word);
					     continue;
				     }
				     for (const std::string &path : absolutePaths(folders, entries))
					     argv.push_back(path);
			     }
			     return run(argv, fHome, settings());
		     }},
		    {"Nemo",
		     [=](const Variant &variant, const std::vector<std::string> &folders,
		         const std::vector<std::string> &entries) {
			     const std::string action =
			         scratch::readFile(fData + "/nemo/actions/" + variant.nemo);
			     return run(nemoLine(keyValue(action, "Nemo Action", "Exec"),
			                         keyValue(action, "Nemo Action", "Quote"),
			                         absolutePaths(folders, entries)),
			                fHome, settings());
		     }},
		    {"Thunar",
		     [=](const Variant &variant, const std::vector<std::string> &folders,
		         const std::vector<std::string> &entries) {
			     const std::string xml = scratch::readFile(fConfig + "/Thunar/uca.xml");
			     return run(
			         quotedLine(thunarCommand(xml, std::string("tracker-host:") + variant.id),
			                    folders, entries),
			         fHome, settings());
		     }},
		    {"Nautilus, by names", byNames(fData + "/nautilus/scripts")},
		    {"Nautilus, by paths", byPaths(fData + "/nautilus/scripts")},
		    {"Caja, by names", byNames(fConfig + "/caja/scripts")},
		    {"Caja, by paths", byPaths(fConfig + "/caja/scripts")},
		};
	}

	std::string fData, fConfig;
	std::vector<std::string> fXdg;
};

TEST_F(Integrated, EachFileManagerArchivesAHostileSelection)
{
	const Result integrated = integrate();
	ASSERT_EQ(integrated.status, 0) << integrated.out;

	int round = 0;
	for (const Mechanism &mechanism : mechanisms()) {
		for (const Variant &variant : kVariants) {
			SCOPED_TRACE(std::string(mechanism.name) + ": " + variant.label);
			const std::vector<std::string> folders =
			    makeFolders(fRoot + "/round " + std::to_string(round++));
			const Result ran = mechanism.launch(variant, folders, kHostileNames);
			EXPECT_EQ(ran.status, 0) << ran.out;
			checkArchives(variant, folders, ran.out);
		}
	}
	// Nothing of any name was run: no command in a name made its file anywhere.
	const Result found = run({onPath("find"), fRoot, "-name", "pwned"}, fRoot, {});
	EXPECT_EQ(found.out, "");
}

// Every file manager the host writes menus for is run here as it runs them: a new row of the
// host's table needs its way of running a menu above.
TEST_F(Integrated, EveryFileManagerOfTheHostIsRunAsItRunsMenus)
{
	const std::vector<Mechanism> all = mechanisms();
	for (const host::FileManager &manager : host::fileManagers()) {
		const std::string name = manager.name;
		EXPECT_TRUE(std::any_of(all.begin(), all.end(),
		                        [&](const Mechanism &mechanism) {
			                        return std::string(mechanism.name).rfind(name, 0) == 0;
		                        }))
		    << name << " has no way of running its menus in this test";
	}
}

// Each file manager's menus lie where it looks, and --unintegrate takes them out with every
// folder --integrate made for them, while a folder the user had stays, and so do the user's XDG
// folders, which every desktop program shares, even those --integrate made.
TEST_F(Integrated, MenusLieWhereEachFileManagerLooks)
{
	const std::string system = "XDG_DATA_DIRS=" + fRoot + "/system";
	const std::vector<std::string> defaults = {"XDG_DATA_HOME=relative/is/ignored",
	                                           "XDG_CONFIG_DIRS=" + fRoot + "/system", system};
	const std::string share = fHome + "/.local/share";
	const std::string config = fHome + "/.config";
	struct Case {
		const char *what;
		std::vector<std::string> environment;
		std::string data, config;
		std::vector<std::string> had;  // the user's folders before, which stay
		std::vector<std::string> gone; // what --integrate made, which goes
	};
	const Case cases[] = {
	    {"XDG folders set",
	     fXdg,
	     fData,
	     fConfig,
	     {},
	     {fData + "/kio", fData + "/nemo", fData + "/nautilus", fData + "/tracker-host",
	      fConfig + "/caja", fConfig + "/Thunar"}},
	    {"the defaults below HOME",
	     defaults,
	     share,
	     config,
	     {},
	     {share + "/kio", share + "/nemo", share + "/nautilus", share + "/tracker-host",
	      config + "/caja", config + "/Thunar"}},
	    {"folders of the user's there already",
	     defaults,
	     share,
	     config,
	     {share + "/nautilus/scripts", config},
	     {share + "/nautilus/scripts/Packlet", share + "/kio", share + "/nemo",
	      share + "/tracker-host", config + "/caja", config + "/Thunar"}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		for (const std::string &folder : c.had)
			ASSERT_EQ(run({"/bin/mkdir", "-p", folder}, "/", {}).status, 0);
		const Result integrated = host({"--integrate"}, fRoot, c.environment);
		EXPECT_EQ(integrated.status, 0) << integrated.out;
		const std::string menu = c.data + "/kio/servicemenus/packlet-crushlet.desktop";
		EXPECT_EQ(modeOf(menu) & 0111, 0111u) << "Dolphin shows only executable menus";
		std::vector<std::string> wanted = {menu, c.config + "/Thunar/uca.xml"};
		for (const Variant &variant : kVariants) {
			wanted.push_back(c.data + "/nemo/actions/" + variant.nemo);
			EXPECT_EQ(modeOf(c.data + "/nautilus/scripts/" + variant.label) & 0111, 0111u);
			EXPECT_EQ(modeOf(c.config + "/caja/scripts/" + variant.label) & 0111, 0111u);
		}
		for (const std::string &file : wanted) {
			EXPECT_TRUE(scratch::exists(file)) << file;
			EXPECT_NE(integrated.out.find(file), std::string::npos) << file;
		}
		EXPECT_EQ(host({"--integrate"}, fRoot, c.environment).status, 0) << "again, as a user may";

		const Result removed = host({"--unintegrate"}, fRoot, c.environment);
		EXPECT_EQ(removed.status, 0) << removed.out;
		for (const std::string &path : c.gone)
			EXPECT_FALSE(scratch::exists(path)) << path << "\n" << removed.out;
		for (const std::string &folder : c.had)
			EXPECT_EQ(scratch::listFolder(folder), std::vector<std::string>{}) << folder;
		for (const std::string &folder : {c.data, c.config}) {
			if (c.had.empty()) {
				EXPECT_EQ(scratch::listFolder(folder), std::vector<std::string>{}) << folder;
			}
		}
		EXPECT_EQ(removed.out.find("ignores"), std::string::npos) << removed.out;
		scratch::removeAll(fHome + "/.local");
		scratch::removeAll(fHome + "/.config");
	}
}

// The manual page's FILES names every file that --integrate writes, each as the page gives it:
// the whole path, a folder of them (ending in "/"), or a pattern.
TEST_F(Integrated, TheManualPageNamesEveryFileIntegrateWrites)
{
	const std::vector<std::string> named =
	    manual::namesInSection(scratch::readFile(TRACKER_HOST_MANUAL), "FILES");
	ASSERT_FALSE(named.empty());
	ASSERT_EQ(integrate().status, 0);
	int written = 0;
	for (const auto &[base, variable] :
	     {std::pair{fData, "$XDG_DATA_HOME"}, std::pair{fConfig, "$XDG_CONFIG_HOME"}})
		for (const auto &entry : std::filesystem::recursive_directory_iterator(base)) {
			if (!entry.is_regular_file())
				continue;
			written++;
			const std::string path = variable + entry.path().string().substr(base.size());
			const bool told = std::any_of(named.begin(), named.end(), [&](const std::string &n) {
				return n == path ||
				       (n.back() == '/' && path.rfind(n, 0) == 0 &&
				        path.find('/', n.size()) == std::string::npos) ||
				       ::fnmatch(n.c_str(), path.c_str(), FNM_PATHNAME) == 0;
			});
			EXPECT_TRUE(told) << path << " is not in the manual page's FILES";
		}
	EXPECT_GT(written, 0);
}

// The record of made folders lies among the user's files, where anything may write: only a
// folder that --integrate could have made for the menus is taken from it, reached through no
// link and still the folder it made; every other line is ignored, and said once.
TEST_F(Integrated, TheRecordOfMadeFoldersIsTrustedOnlyInside)
{
	ASSERT_EQ(integrate().status, 0);
	const std::string record = fData + "/tracker-host/made-folders";
	ASSERT_NE(scratch::readFile(record), "");
	// Empty folders that are none of --integrate's.
	const std::vector<std::string> others = {fRoot + "/outside-empty", fRoot + "/out/viadot",
	                                         fHome + "/mine-empty", fRoot + "/linked/scripts"};
	for (const std::string &folder : others)
		ASSERT_EQ(run({"/bin/mkdir", "-p", folder}, "/", {}).status, 0);
	// Caja's folder swapped for a link to another, and Nemo's made anew by the user.
	scratch::removeAll(fConfig + "/caja");
	ASSERT_EQ(::symlink((fRoot + "/linked").c_str(), (fConfig + "/caja").c_str()), 0);
	ASSERT_EQ(::rename((fData + "/nemo/actions").c_str(), (fRoot + "/former-actions").c_str()), 0);
	ASSERT_EQ(::mkdir((fData + "/nemo/actions").c_str(), 0755), 0);

	const auto line = [](const std::string &written, const std::string &real) {
		struct stat info;
		EXPECT_EQ(::lstat(real.c_str(), &info), 0) << real;
		return "folder " + std::to_string(info.st_dev) + " " + std::to_string(info.st_ino) + " " +
		       written + "\n";
	};
	std::string crafted = scratch::readFile(record);
	crafted += line(fRoot + "/outside-empty", fRoot + "/outside-empty");
	crafted += line(fData + "/../out/viadot", fRoot + "/out/viadot");
	crafted += line(fData + "/nemo/../../outside-empty", fRoot + "/outside-empty");
	crafted += line(fHome + "/mine-empty", fHome + "/mine-empty");
	crafted += line(fConfig + "/caja/scripts", fRoot + "/linked/scripts");
	crafted += line("/", "/");
	crafted += line("/proc", "/proc");
	crafted += fHome + "/mine-empty\n"; // as an earlier version wrote its lines
	crafted += "folder x y " + fData + "/kio\n";
	scratch::writeFile(record, crafted);

	const Result removed = integrate("--unintegrate");
	EXPECT_EQ(removed.status, 0) << removed.out;
	for (const std::string &folder : others)
		EXPECT_TRUE(scratch::exists(folder)) << folder << "\n" << removed.out;
	EXPECT_TRUE(scratch::exists(fData + "/nemo/actions")) << "made anew by the user";
	for (const std::string &gone : {fData + "/kio", fData + "/nautilus", fConfig + "/Thunar"})
		EXPECT_FALSE(scratch::exists(gone)) << gone << "\n" << removed.out;
	const std::string said = "tracker-host: ignores 8 lines of " + record;
	const size_t ignored = removed.out.find(said);
	EXPECT_NE(ignored, std::string::npos) << removed.out;
	EXPECT_EQ(removed.out.find("ignores", ignored + said.size()), std::string::npos) << "said once";
}

// A package or a system-wide install lays Dolphin's and Nemo's menus out for every user, and Nemo
// shows a user's file of the same name beside the system's: where the system's start this host,
// --integrate writes no copy of them for the user and takes out the copies it wrote before.
TEST_F(Integrated, MenusTheSystemServesForThisHostShowEachEntryOnce)
{
	ASSERT_EQ(integrate().status, 0) << "the user's copies, from before the system had any";
	const std::string system = fRoot + "/system";
	const std::string userMenu = fData + "/kio/servicemenus/packlet-crushlet.desktop";
	const std::string systemMenu = system + "/kio/servicemenus/packlet-crushlet.desktop";
	struct Case {
		const char *what;
		std::string host; // that the system's menus start
		bool served;      // so the user needs no copy
	};
	const Case cases[] = {
	    {"the system's menus start another host", "/usr/bin/tracker-host", false},
	    {"the system's menus start this one", fHost, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		scratch::removeAll(system);
		const Result laid = run({fHost, "--system-menus", system, c.host}, "/", {});
		ASSERT_EQ(laid.status, 0) << laid.out;
		const Result integrated = integrate();
		EXPECT_EQ(integrated.status, 0) << integrated.out;
		// Nemo shows every action file of either folder; Dolphin one menu of a name.
		const size_t nemo = scratch::listFolder(fData + "/nemo/actions").size() +
		                    scratch::listFolder(system + "/nemo/actions").size();
		EXPECT_EQ(nemo, c.served ? 6u : 12u) << integrated.out;
		EXPECT_EQ(scratch::exists(userMenu), !c.served) << integrated.out;
		EXPECT_EQ(integrated.out.find("Dolphin: " + systemMenu +
		                              " (the system's, for every user)") != std::string::npos,
		          c.served)
		    << integrated.out;
		for (const Variant &variant : kVariants)
			EXPECT_TRUE(scratch::exists(fData + "/nautilus/scripts/" + variant.label))
			    << "Nautilus reads only the user's folders";
	}

	const std::string menu = scratch::readFile(systemMenu);
	const Result removed = integrate("--unintegrate");
	EXPECT_EQ(removed.status, 0) << removed.out;
	EXPECT_EQ(scratch::readFile(systemMenu), menu) << "the system's stay";
	EXPECT_EQ(scratch::listFolder(system + "/nemo/actions").size(), 6u);
	EXPECT_EQ(scratch::listFolder(fData), std::vector<std::string>{}) << removed.out;
}

// desktop-file-validate knows desktop entries, not KDE's service type: its complaints about
// what only that type has are left out, and every other one fails.
TEST_F(Integrated, ServiceMenusPassTheDesktopEntryValidator)
{
	const std::string validator = onPath("desktop-file-validate");
	if (validator.empty())
		GTEST_SKIP() << "desktop-file-validate is not installed (desktop-file-utils)";
	ASSERT_EQ(integrate().status, 0);
	for (const std::string &menu : {fData + "/kio/servicemenus/packlet-crushlet.desktop",
	                                sPrefix + "/share/kio/servicemenus/packlet-crushlet.desktop"}) {
		SCOPED_TRACE(menu);
		const Result validated = run({validator, menu}, fRoot, {});
		std::istringstream lines(validated.out);
		for (std::string line; std::getline(lines, line);) {
			const bool kdeOnly =
			    line.find("\"all/all\" which is an invalid MIME type") != std::string::npos ||
			    (line.find("but the type is \"Service\"") != std::string::npos &&
			     (line.find("key \"MimeType\"") != std::string::npos ||
			      line.find("key \"Actions\"") != std::string::npos));
			EXPECT_TRUE(kdeOnly) << line;
		}
	}
}

// What Thunar shows after --integrate, and the file after --unintegrate: the user's own bytes,
// whatever they were, and no file where the user had none.
TEST_F(Integrated, ThunarKeepsTheUserActionsAndTakesOursOnce)
{
	const std::string userAction =
	    "  <action>\n    <icon>utilities-terminal</icon>\n"
	    "    <name>Packlet</name>\n"
	    "    <unique-id>1634567890123456-1</unique-id>\n"
	    "    <command>exo-open --working-directory %f &amp;&amp; x</command>\n"
	    "    <description>the user's own, named like ours</description>\n"
	    "    <patterns>*</patterns>\n    <startup-notify/>\n"
	    "    <directories/>\n  </action>\n";
	const std::string doctype = "<!DOCTYPE actions [\n  <!ELEMENT actions (action)+>\n"
	                            "  <!ELEMENT action (icon|name|command)*>\n]>\n";
	const std::string userFile = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doctype +
	                             "<actions>\n<!-- <action>a comment</action> -->\n" + userAction +
	                             "</actions>\n";
	std::string crlfFile;
	for (char c : userFile)
		crlfFile += c == '\n' ? std::string("\r\n") : std::string(1, c);
	const std::string tight = "<actions><action><unique-id>9</unique-id><name>Tight</name>"
	                          "<command>x %F</command></action></actions>";
	struct Case {
		const char *what;
		bool had;           // the user has a file before; --unintegrate gives it back byte for byte
		std::string user;   // the user's file before
		std::string system; // the system's file; empty for none
		size_t actions;     // the actions Thunar shows after --integrate, ours included
		bool linked;        // the user's file is a link to one kept elsewhere, and stays one
	};
	const Case cases[] = {
	    {"the user's own file", true, userFile, "", 7, false},
	    {"the user's own file through a link", true, userFile, "", 7, true},
	    {"the user's own file with CRLF line ends", true, crlfFile, "", 7, false},
	    {"a file that ends right after its last action", true, tight, "", 7, false},
	    {"an empty list", true, "<actions/>\n", "", 6, false},
	    {"an empty list and no line end", true, "<actions/>", "", 6, false},
	    // Thunar shows no action for a blank file, the system's none either.
	    {"an empty file", true, "", userFile, 6, false},
	    {"a blank file", true, " \n\t\n", userFile, 6, false},
	    // Without a file of the user's, Thunar shows the system's: they stay shown.
	    {"the system's file while the user has none", false, "", userFile, 7, false},
	    {"no file at all", false, "", "", 6, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		scratch::removeAll(fConfig);
		scratch::removeAll(fRoot + "/system");
		const std::string file = fConfig + "/Thunar/uca.xml";
		if (c.had) {
			ASSERT_EQ(
			    run({"/bin/mkdir", "-p", fConfig + "/Thunar", fConfig + "/kept"}, "/", {}).status,
			    0);
			if (c.linked)
				scratch::makeLink("../kept/uca.xml", file);
			scratch::writeFile(c.linked ? fConfig + "/kept/uca.xml" : file, c.user, 0600);
		}
		if (!c.system.empty()) {
			ASSERT_EQ(run({"/bin/mkdir", "-p", fRoot + "/system/Thunar"}, "/", {}).status, 0);
			scratch::writeFile(fRoot + "/system/Thunar/uca.xml", c.system);
		}

		ASSERT_EQ(integrate().status, 0);
		const std::string once = scratch::readFile(file);
		EXPECT_EQ(count(once, "<unique-id>tracker-host:"), 6u) << once;
		EXPECT_EQ(count(once, "<unique-id>"), c.actions) << once;
		if (c.had) {
			EXPECT_EQ(modeOf(file), 0600u) << "the user's file keeps its mode";
		}
		EXPECT_EQ(scratch::isLink(file), c.linked);

		ASSERT_EQ(integrate().status, 0);
		EXPECT_EQ(scratch::readFile(file), once) << "a second --integrate changes nothing";

		ASSERT_EQ(integrate("--unintegrate").status, 0);
		EXPECT_EQ(scratch::exists(file), c.had) << "a file --integrate made goes";
		if (!c.had)
			continue;
		EXPECT_EQ(scratch::readFile(file), c.user);
		EXPECT_EQ(scratch::isLink(file), c.linked);
	}
}

// A menu that cannot be written whole is not written at all: each failure is told, the run fails,
// and no half-written file is left. Files may grow to 512 bytes here: Dolphin's menu and Thunar's
// file are longer, a script or a Nemo action is not.
TEST_F(Integrated, AMenuThatCannotBeWrittenLeavesNothingHalfWritten)
{
	const Result integrated =
	    run({"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" --integrate", fHost}, fRoot,
	        settings(fXdg));
	EXPECT_EQ(integrated.status, 1) << integrated.out;
	const std::string menu = fData + "/kio/servicemenus/packlet-crushlet.desktop";
	EXPECT_EQ(integrated.out.rfind("tracker-host: cannot write " + menu + ": File too large", 0),
	          0u)
	    << integrated.out;
	EXPECT_FALSE(scratch::exists(menu));
	EXPECT_FALSE(scratch::exists(fConfig + "/Thunar/uca.xml"));
	EXPECT_EQ(scratch::listFolder(fData + "/kio/servicemenus"), std::vector<std::string>{});
	EXPECT_EQ(scratch::listFolder(fConfig + "/Thunar"), std::vector<std::string>{});
	EXPECT_TRUE(scratch::exists(fData + "/nautilus/scripts/Packlet")) << "the rest is written";
}

// With the machine's own system-wide Thunar file (thunar-data's), as a desktop has it: the user
// who had no file of their own has none again afterwards.
TEST_F(Integrated, ThunarOfTheMachineLeavesTheUserNoFile)
{
	const std::string system = "/etc/xdg/Thunar/uca.xml";
	if (!scratch::exists(system)) {
		const char *allow = std::getenv("BE_ALLOW_SKIP");
		if (allow != nullptr && std::string(allow) == "1")
			GTEST_SKIP() << system << " is missing (thunar-data)";
		FAIL() << system << " is missing: install thunar-data (scripts/setup.sh does)";
	}
	const std::vector<std::string> machine = {"XDG_CONFIG_HOME=" + fConfig,
	                                          "XDG_DATA_HOME=" + fData, "XDG_CONFIG_DIRS=/etc/xdg"};
	const std::string file = fConfig + "/Thunar/uca.xml";
	ASSERT_EQ(host({"--integrate"}, fRoot, machine).status, 0);
	const std::string merged = scratch::readFile(file);
	EXPECT_EQ(count(merged, "<unique-id>tracker-host:"), 6u) << merged;
	EXPECT_GT(count(merged, "<action>"), 6u) << "the system's actions are shown too: " << merged;
	const Result removed = host({"--unintegrate"}, fRoot, machine);
	EXPECT_EQ(removed.status, 0) << removed.out;
	EXPECT_FALSE(scratch::exists(file)) << scratch::readFile(file);
}

// A Thunar file of the user's that the host cannot read may hold anything: it is left as it is,
// and the run fails. Permissions do not bind the superuser, so the host runs as nobody, in
// folders that are nobody's.
TEST_F(Integrated, AThunarFileThatCannotBeReadIsLeftAsItIs)
{
	const std::string thunar = fConfig + "/Thunar/uca.xml";
	const std::string mine = "<actions>\n<action><unique-id>1</unique-id></action>\n</actions>\n";
	ASSERT_EQ(run({"/bin/mkdir", "-p", fConfig + "/Thunar"}, "/", {}).status, 0);
	scratch::writeFile(thunar, mine, 0);
	if (::geteuid() == 0) {
		ASSERT_EQ(::chmod(sScratch.c_str(), 0755), 0);
		ASSERT_EQ(run({"/bin/chown", "-R", "nobody:", fRoot}, "/", {}).status, 0);
	}
	for (const char *how : {"--integrate", "--unintegrate"}) {
		SCOPED_TRACE(how);
		const std::string said = scratch::answerWithoutRights([&] {
			const Result ran = integrate(how);
			return std::to_string(ran.status) + " " + ran.out;
		});
		EXPECT_EQ(said.rfind("1 ", 0), 0u) << said;
		EXPECT_NE(said.find("tracker-host: leaves " + thunar + " as it is: cannot read it"),
		          std::string::npos)
		    << said;
		// Read back as its owner can: after giving the right to read it, and taking it away again.
		EXPECT_EQ(modeOf(thunar), 0u);
		ASSERT_EQ(::chmod(thunar.c_str(), 0600), 0);
		EXPECT_EQ(scratch::readFile(thunar), mine);
		ASSERT_EQ(::chmod(thunar.c_str(), 0), 0);
	}
}

TEST_F(Integrated, WhatIsNotOursIsLeftAsItIs)
{
	// The user's own script of one of our names, and a Thunar file that is no list of actions.
	const std::string script = fData + "/nautilus/scripts/Packlet";
	ASSERT_EQ(
	    run({"/bin/mkdir", "-p", fData + "/nautilus/scripts", fConfig + "/Thunar"}, "/", {}).status,
	    0);
	scratch::writeFile(script, "#!/bin/sh\necho the user's own\n", 0755);
	const std::string thunar = fConfig + "/Thunar/uca.xml";
	scratch::writeFile(thunar, "<actions><action><name>cut off");

	const Result integrated = integrate();
	EXPECT_EQ(integrated.status, 1) << integrated.out;
	EXPECT_NE(integrated.out.find("tracker-host: leaves " + script + " as it is"),
	          std::string::npos)
	    << integrated.out;
	EXPECT_NE(integrated.out.find("tracker-host: leaves " + thunar + " as it is"),
	          std::string::npos)
	    << integrated.out;
	EXPECT_EQ(scratch::readFile(script), "#!/bin/sh\necho the user's own\n");
	EXPECT_EQ(scratch::readFile(thunar), "<actions><action><name>cut off");
	EXPECT_TRUE(scratch::exists(fData + "/nautilus/scripts/Crushlet")) << "the rest is written";

	integrate("--unintegrate");
	EXPECT_EQ(scratch::readFile(script), "#!/bin/sh\necho the user's own\n");
	EXPECT_FALSE(scratch::exists(fData + "/nautilus/scripts/Crushlet"));
}

// An install of its own for each case, into HOME/.local as a user makes it, with a folder of the
// user's there already.
class OwnInstall : public Installed
{
protected:
	void SetUp() override
	{
		Installed::SetUp();
		fLocal = fHome + "/.local";
		ASSERT_EQ(run({"/bin/mkdir", "-p", fLocal + "/share/applications"}, "/", {}).status, 0);
		scratch::writeFile(fLocal + "/share/applications/mine.desktop", "the user's\n");
		const Result install =
		    run({CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", fLocal}, "/", {});
		ASSERT_EQ(install.status, 0) << install.out;
		fLocalHost = fLocal + "/bin/tracker-host";
		// Only the defaults below HOME, and no system folder of the machine's.
		fEnvironment = {"XDG_CONFIG_DIRS=" + fRoot + "/system",
		                "XDG_DATA_DIRS=" + fRoot + "/system"};
	}

	Result local(const std::string &option)
	{
		return run({fLocalHost, option}, fRoot, settings(fEnvironment));
	}

	std::string fLocal, fLocalHost;
	std::vector<std::string> fEnvironment;
};

TEST_F(OwnInstall, IntegrateBesideAnInstallInTheUserFoldersShowsEachEntryOnce)
{
	const std::string data = fLocal + "/share";
	const std::string menu = data + "/kio/servicemenus/packlet-crushlet.desktop";
	const std::string installedMenu = scratch::readFile(menu);
	ASSERT_NE(installedMenu, "");

	const Result integrated = local("--integrate");
	EXPECT_EQ(integrated.status, 0) << integrated.out;
	EXPECT_NE(integrated.out.find("Dolphin: " + menu + " (the install's, kept)"), std::string::npos)
	    << integrated.out;
	EXPECT_EQ(scratch::readFile(menu), installedMenu);
	std::vector<std::string> nemo;
	for (const Variant &variant : kVariants)
		nemo.push_back(variant.nemo);
	EXPECT_EQ(scratch::listFolder(data + "/nemo/actions"), nemo) << "no twins beside them";
	EXPECT_TRUE(scratch::exists(data + "/nautilus/scripts/Packlet"));

	const Result removed = local("--unintegrate");
	EXPECT_EQ(removed.status, 0) << removed.out;
	EXPECT_NE(removed.out.find("keeps " + menu + ": the install laid it out"), std::string::npos)
	    << removed.out;
	EXPECT_EQ(scratch::readFile(menu), installedMenu);
	EXPECT_EQ(scratch::listFolder(data + "/nemo/actions"), nemo);
	EXPECT_FALSE(scratch::exists(data + "/nautilus/scripts/Packlet"));
}

// Dolphin runs a service menu from a folder that root does not own only when the file is
// executable ("not owned by root and executable flag not set", it says otherwise), so an install
// into the user's prefix lays its menu out executable; an earlier install's menu that is not
// gets that mode from --integrate, and keeps its text.
TEST_F(OwnInstall, EveryMenuFileHasTheModeItsFileManagerNeeds)
{
	const std::string data = fLocal + "/share";
	const std::string menu = data + "/kio/servicemenus/packlet-crushlet.desktop";
	EXPECT_EQ(modeOf(menu), 0755u);
	for (const Variant &variant : kVariants)
		EXPECT_EQ(modeOf(data + "/nemo/actions/" + variant.nemo), 0644u) << variant.nemo;

	const std::string text = scratch::readFile(menu);
	ASSERT_EQ(::chmod(menu.c_str(), 0644), 0);
	const Result integrated = local("--integrate");
	EXPECT_EQ(integrated.status, 0) << integrated.out;
	EXPECT_EQ(modeOf(menu), 0755u);
	EXPECT_EQ(scratch::readFile(menu), text);
	for (const Variant &variant : kVariants) {
		EXPECT_EQ(modeOf(data + "/nautilus/scripts/" + variant.label), 0755u);
		EXPECT_EQ(modeOf(fHome + "/.config/caja/scripts/" + variant.label), 0755u);
	}
}

// The uninstall reads only the install's own manifest: no build folder, no manifest of the build.
TEST_F(OwnInstall, UninstallTakesOutTheInstallAndTheMenusItStarts)
{
	ASSERT_EQ(local("--integrate").status, 0);
	const Result removed = local("--uninstall");
	EXPECT_EQ(removed.status, 0) << removed.out;
	EXPECT_NE(removed.out.find("removed " + fLocalHost), std::string::npos) << removed.out;
	// Left: the user's own file, the folders the install did not make, and the file managers'
	// folders for the user, which --integrate made and which stay empty.
	const Result files = run({onPath("find"), fHome, "-type", "f"}, "/", {});
	EXPECT_EQ(files.out, fLocal + "/share/applications/mine.desktop\n");
	for (const char *folder : {"bin", "lib", "share/kio", "share/nemo", "share/doc", "share/man"})
		EXPECT_FALSE(scratch::exists(fLocal + "/" + folder)) << folder;
	EXPECT_EQ(scratch::listFolder(fLocal), std::vector<std::string>{"share"});
}

TEST_F(OwnInstall, UninstallRefusesWhatIsNoInstallOfItsOwn)
{
	// The installed host and libraries copied elsewhere, without the install's manifest.
	const std::string copy = fRoot + "/copy";
	ASSERT_EQ(run({"/bin/mkdir", "-p", copy}, "/", {}).status, 0);
	ASSERT_EQ(run({"/bin/cp", "-a", fLocal + "/bin", fLocal + "/" + kLibTop, copy}, "/", {}).status,
	          0);
	const std::string packaged = fRoot + "/packaged";
	ASSERT_EQ(run({"/bin/cp", "-a", copy, packaged}, "/", {}).status, 0);
	ASSERT_EQ(::unlink((copy + "/" + kManifest).c_str()), 0);
	ASSERT_EQ(::rename((packaged + "/" + kManifest).c_str(),
	                   (packaged + "/" + host::kPackagedMarker).c_str()),
	          0);
	struct Case {
		const char *what;
		std::string host;
		std::string said;
	};
	const Case cases[] = {
	    {"the build's", std::string(BUILD_DIR) + "/tracker-host",
	     "it belongs to the build folder " + std::string(BUILD_DIR)},
	    {"a package's", packaged + "/bin/tracker-host", "it belongs to a package"},
	    {"no manifest", copy + "/bin/tracker-host", "there is no install manifest " + copy},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const Result refused = run({c.host, "--uninstall"}, fRoot, settings(fEnvironment));
		EXPECT_EQ(refused.status, 1) << refused.out;
		EXPECT_NE(refused.out.find("tracker-host: cannot uninstall " + c.host + ": " + c.said),
		          std::string::npos)
		    << refused.out;
		EXPECT_TRUE(scratch::exists(c.host));
	}
}

// "Install Myself !" moves an image into HOME/config/add-ons/Tracker; it starts by itself there,
// installed or built.
TEST_F(OwnInstall, AnImageThatMovedItselfStillStartsByItself)
{
	const std::string built = fRoot + "/built/Packlet";
	ASSERT_EQ(run({"/bin/mkdir", "-p", fRoot + "/built"}, "/", {}).status, 0);
	ASSERT_EQ(run({"/bin/cp", std::string(BUILD_DIR) + "/Packlet", built}, "/", {}).status, 0);
	for (const std::string &image : {fLocal + "/" + kAddOns + "/Crushlet", built}) {
		SCOPED_TRACE(image);
		const std::string moved =
		    fHome + "/config/add-ons/Tracker/" + image.substr(image.rfind('/') + 1);
		// An installed image reads no test setting: the tests' controls, preloaded, answer.
		const Result install =
		    run({image}, fRoot, settings({"BE_ALERT_ANSWERS=1", scratch::kTestControls}));
		ASSERT_EQ(install.status, 0) << install.out;
		ASSERT_TRUE(scratch::exists(moved)) << install.out;
		EXPECT_FALSE(scratch::exists(image));
		const Result alone = run({moved}, fRoot, settings());
		EXPECT_EQ(alone.status, 0) << alone.out;
		EXPECT_NE(alone.out.find("Install Myself !"), std::string::npos) << alone.out;
	}
}

// A menu can carry neither a control character nor a path that is not UTF-8; a host of the build
// reaches no add-on by its bare name. Each is refused, and nothing is written.
TEST_F(OwnInstall, IntegrateRefusesAHostItsMenusCannotStart)
{
	struct Case {
		const char *what;
		std::string folder; // where the install's bin and lib are copied; empty: the build's host
		std::string said;
	};
	const Case cases[] = {
	    {"not UTF-8", fRoot + "/caf\xe9", "its path is not UTF-8"},
	    {"a tab", fRoot + "/a\ttab", "a % or a control character"},
	    {"a line break", fRoot + "/a\nbreak", "a % or a control character"},
	    {"the build's", "", "it finds no add-on Packlet"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		std::string host = std::string(BUILD_DIR) + "/tracker-host";
		if (!c.folder.empty()) {
			ASSERT_EQ(run({"/bin/mkdir", "-p", c.folder}, "/", {}).status, 0);
			ASSERT_EQ(
			    run({"/bin/cp", "-a", fLocal + "/bin", fLocal + "/lib", c.folder}, "/", {}).status,
			    0);
			host = c.folder + "/bin/tracker-host";
		}
		const std::string data = fRoot + "/data";
		const Result refused =
		    run({host, "--integrate"}, fRoot,
		        settings({"XDG_DATA_HOME=" + data, "XDG_CONFIG_HOME=" + fRoot + "/config",
		                  "XDG_CONFIG_DIRS=" + fRoot + "/system"}));
		EXPECT_EQ(refused.status, 1) << refused.out;
		EXPECT_NE(
		    refused.out.find("tracker-host: cannot write menus that start " + host + ": " + c.said),
		    std::string::npos)
		    << refused.out;
		EXPECT_FALSE(scratch::exists(data));
		EXPECT_FALSE(scratch::exists(fRoot + "/config"));
	}
}

// An install of its own for each case, outside HOME; the uninstall runs as the user who owns
// it: as nobody, in folders that are nobody's, where the test runs as root.
class Uninstall : public Installed
{
protected:
	void SetUp() override
	{
		Installed::SetUp();
		fOutside = fRoot + "/outside";
		ASSERT_EQ(::mkdir(fOutside.c_str(), 0755), 0);
		scratch::writeFile(fOutside + "/precious", "precious\n");
	}

	std::string install(const std::string &name)
	{
		const std::string prefix = fRoot + "/" + name;
		const Result installed =
		    run({CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", prefix}, "/", {});
		EXPECT_EQ(installed.status, 0) << installed.out;
		return prefix;
	}

	// Bounded in time, so that an uninstall that waits on a pipe fails the case (status 124)
	// instead of holding it.
	Result uninstall(const std::string &prefix)
	{
		return run({onPath("timeout"), "30", prefix + "/bin/tracker-host", "--uninstall"}, fRoot,
		           settings());
	}

	Result uninstallAsOwner(const std::string &prefix)
	{
		if (::geteuid() == 0) {
			EXPECT_TRUE(scratch::giveToNobody(fRoot)) << std::strerror(errno);
		}
		const std::string said = scratch::answerWithoutRights([&] {
			const Result ran = uninstall(prefix);
			return std::to_string(ran.status) + "\n" + ran.out;
		});
		Result result;
		result.out = said;
		if (said.rfind("child:", 0) != 0) {
			result.status = std::stoi(said);
			result.out = said.substr(said.find('\n') + 1);
		}
		return result;
	}

	// The uninstall of prefix refused, saying why after the host's name.
	static void expectRefused(const Result &refused, const std::string &prefix,
	                          const std::string &why)
	{
		EXPECT_EQ(refused.status, 1) << refused.out;
		EXPECT_NE(refused.out.find("tracker-host: cannot uninstall " + prefix +
		                           "/bin/tracker-host: " + why),
		          std::string::npos)
		    << refused.out;
	}

	static void appendLine(const std::string &file, const std::string &line)
	{
		std::ofstream(file, std::ios::app) << line << "\n";
	}

	std::string fOutside;
};

// A link where the install laid out a folder or a file is named and left, and what it leads to
// is never touched; once the link is gone, the uninstall run again takes out the rest.
TEST_F(Uninstall, LeavesWhatALinkLeadsToAndCanBeRunAgain)
{
	struct Case {
		const char *what;
		std::string link;   // inside the prefix
		std::string target; // what the link leads to
		bool inManifest;    // whether a line is added to the manifest for a file behind the link
		std::string said;   // after "leaves PREFIX/"
	};
	const Case cases[] = {
	    {"a folder of the install", kDocs, fOutside, false,
	     kDocs + "/copyright: PREFIX/" + kDocs + " is a link, where the install made a folder"},
	    {"a line added to the manifest", kLib + "/elsewhere", fOutside, true,
	     kLib + "/elsewhere/precious: PREFIX/" + kLib +
	         "/elsewhere is a link, where the install made a folder"},
	    {"a file of the install", kDocs + "/copyright", fOutside + "/precious", false,
	     kDocs + "/copyright: it is a link, where the install laid out a file"},
	};
	int number = 0;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const std::string prefix = install("prefix" + std::to_string(++number));
		const std::string link = prefix + "/" + c.link;
		ASSERT_EQ(run({"/bin/rm", "-rf", link}, "/", {}).status, 0);
		scratch::makeLink(c.target, link);
		if (c.inManifest)
			appendLine(prefix + "/" + kManifest, "file " + c.link + "/precious");

		const Result left = uninstallAsOwner(prefix);
		EXPECT_EQ(left.status, 1) << left.out;
		std::string said = "tracker-host: leaves " + prefix + "/" + c.said;
		if (const size_t at = said.find("PREFIX"); at != std::string::npos)
			said.replace(at, 6, prefix);
		EXPECT_NE(left.out.find(said), std::string::npos) << left.out;
		EXPECT_NE(left.out.find("keeps " + prefix + "/bin/tracker-host, its libraries and"),
		          std::string::npos)
		    << left.out;
		EXPECT_EQ(scratch::linkTarget(link), c.target);
		EXPECT_EQ(scratch::readFile(fOutside + "/precious"), "precious\n");

		ASSERT_EQ(::unlink(link.c_str()), 0);
		const Result again = uninstallAsOwner(prefix);
		EXPECT_EQ(again.status, 0) << again.out;
		EXPECT_EQ(everythingIn(prefix), std::vector<std::string>{}) << again.out;
		EXPECT_EQ(scratch::listFolder(fOutside), std::vector<std::string>{"precious"});
	}
}

// The manifest is read only when it is a regular file: a pipe would hold the uninstall for
// ever, and a link could name another install's manifest. Nothing is removed.
TEST_F(Uninstall, ReadsOnlyAManifestThatIsARegularFile)
{
	const std::string elsewhere = fOutside + "/manifest";
	struct Case {
		const char *what;
		std::function<bool(const char *manifest)> plant; // in the manifest's place
		const char *said;
	};
	const Case cases[] = {
	    {"a named pipe", [](const char *m) { return ::unlink(m) == 0 && ::mkfifo(m, 0644) == 0; },
	     "is not a regular file"},
	    {"a folder", [](const char *m) { return ::unlink(m) == 0 && ::mkdir(m, 0755) == 0; },
	     "is not a regular file"},
	    {"a link to a manifest",
	     [&](const char *m) {
		     return ::rename(m, elsewhere.c_str()) == 0 && ::symlink(elsewhere.c_str(), m) == 0;
	     },
	     "is a link, which no install lays out"},
	};
	int number = 0;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const std::string prefix = install("prefix" + std::to_string(++number));
		const std::string manifest = prefix + "/" + kManifest;
		ASSERT_TRUE(c.plant(manifest.c_str())) << std::strerror(errno);
		const std::vector<std::string> before = everythingIn(prefix);

		expectRefused(uninstallAsOwner(prefix), prefix, "the manifest " + manifest + " " + c.said);
		EXPECT_EQ(everythingIn(prefix), before);
	}
}

// What another user can change may lead anywhere by the time the uninstall reads it: a prefix, a
// folder on the way or a manifest that every user can write stops the uninstall before it
// removes anything.
TEST_F(Uninstall, RefusesWhatEveryUserCanChange)
{
	const std::string paths[] = {"", "share/doc", kManifest};
	int number = 0;
	for (const std::string &path : paths) {
		SCOPED_TRACE("the prefix's " + path);
		const std::string prefix = install("prefix" + std::to_string(++number));
		const std::string changed = path.empty() ? prefix : prefix + "/" + path;
		ASSERT_EQ(
		    ::chmod(changed.c_str(), path.find("manifest") != std::string::npos ? 0666 : 0777), 0);
		const std::vector<std::string> before = everythingIn(prefix);

		expectRefused(uninstallAsOwner(prefix), prefix, changed + " can be changed by every user");
		EXPECT_EQ(everythingIn(prefix), before);
	}
}

// A folder that holds the prefix and that every user can write lets anyone put another prefix in
// its place; with the sticky bit, as /tmp has it, nobody else can rename it.
TEST_F(Uninstall, RefusesAPrefixInAFolderEveryUserCanChange)
{
	const std::string shared = fRoot + "/shared";
	ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
	const std::string prefix = install("shared/prefix");
	ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
	const std::vector<std::string> before = everythingIn(prefix);
	expectRefused(uninstallAsOwner(prefix), prefix, shared + " can be changed by every user");
	EXPECT_EQ(everythingIn(prefix), before);

	ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
	const Result removed = uninstallAsOwner(prefix);
	EXPECT_EQ(removed.status, 0) << removed.out;
	EXPECT_EQ(everythingIn(prefix), std::vector<std::string>{}) << removed.out;
}

// The superuser's uninstall of a prefix that another user can change acts on nothing: that user
// could have led it to the superuser's own files.
TEST_F(Uninstall, RootActsOnNothingAnotherUserCanChange)
{
	if (::geteuid() != 0)
		GTEST_SKIP() << "needs the superuser, whose uninstall of another user's prefix it tests";
	// The superuser's own add-ons, where a link of that user's leads.
	const std::string own = fRoot + "/root's Tracker";
	ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
	scratch::writeFile(own + "/Packlet", "root's own add-on\n", 0600);
	struct Case {
		const char *what;
		std::string changed; // given to nobody, inside the prefix
		bool all;            // with all it holds
	};
	const Case cases[] = {
	    {"the prefix", "", true},
	    {"a folder on the way to the manifest", kLib, false},
	    {"a folder on the way to the install's files", kDocs, false},
	    {"the manifest", kManifest, false},
	};
	int number = 0;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const std::string prefix = install("prefix" + std::to_string(++number));
		const std::string changed = c.changed.empty() ? prefix : prefix + "/" + c.changed;
		const std::string addOns = prefix + "/" + kLib + "/add-ons";
		ASSERT_EQ(run({"/bin/rm", "-r", addOns}, "/", {}).status, 0);
		ASSERT_EQ(::mkdir(addOns.c_str(), 0755), 0);
		scratch::makeLink(own, addOns + "/Tracker");
		appendLine(prefix + "/" + kManifest, "folder " + kAddOns);
		if (c.all)
			ASSERT_TRUE(scratch::giveToNobody(changed)) << std::strerror(errno);
		else
			ASSERT_EQ(::lchown(changed.c_str(), 65534, 65534), 0);
		const std::vector<std::string> before = everythingIn(prefix);

		expectRefused(uninstall(prefix), prefix,
		              changed + " can be changed by its owner nobody, not only by root");
		EXPECT_EQ(everythingIn(prefix), before);
		EXPECT_EQ(scratch::readFile(own + "/Packlet"), "root's own add-on\n");
	}
}

// A prefix that no menu can carry is refused before the install lays anything out there, since
// what a failed install leaves no manifest names and --uninstall could not take out.
TEST_F(Installed, APrefixNoMenuCanCarryIsRefusedWithNothingLaidOut)
{
	struct Case {
		const char *what;
		std::string prefix;
		std::string said;
	};
	const Case cases[] = {
	    {"not UTF-8", fRoot + "/caf\xe9",
	     "its path is not UTF-8, which menus must be; put it "
	     "where its path is UTF-8"},
	    {"a tab", fRoot + "/a\ttab", "a % or a control character"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const Result install =
		    run({CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", c.prefix}, "/", {});
		EXPECT_NE(install.status, 0) << install.out;
		EXPECT_NE(install.out.find("tracker-host: cannot write menus that start " + c.prefix +
		                           "/bin/tracker-host: " + c.said),
		          std::string::npos)
		    << install.out;
		// CMake wraps its own message, so only its start is looked for.
		EXPECT_NE(install.out.find("Could not write the file managers' menus"), std::string::npos)
		    << install.out;
		EXPECT_FALSE(scratch::exists(c.prefix)) << install.out;
	}
}

// The first of tools that is not on the PATH, or "".
std::string missingTool(const std::vector<std::string> &tools)
{
	for (const std::string &tool : tools)
		if (onPath(tool).empty())
			return tool;
	return "";
}

// Whether a test may skip for a tool that is missing (BE_ALLOW_SKIP=1), rather than fail.
bool skipAllowed()
{
	const char *allow = std::getenv("BE_ALLOW_SKIP");
	return allow != nullptr && std::string(allow) == "1";
}

// What a package lays out that is no folder, as "MODE PATH" lines (MODE as ls writes it), sorted.
std::vector<std::string> filesOf(const std::string &listing)
{
	std::vector<std::string> files;
	std::istringstream lines(listing);
	for (std::string line; std::getline(lines, line);)
		if (!line.empty() && line[0] != 'd')
			files.push_back(line);
	std::sort(files.begin(), files.end());
	return files;
}

// The packages, as the build makes them (the package target, once for the suite): the Debian
// package unpacked into a scratch root and the RPM installed into one, their menus and add-ons
// run from there, and what each lays out is all that its package manager lists, so that its
// removal leaves nothing.
class Package : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		const Result built =
		    run({CMAKE_COMMAND, "--build", BUILD_DIR, "--target", "package"}, "/", {});
		sBuilt = built.out;
		if (built.status != 0)
			return;
		for (const std::string &name : scratch::listFolder(BUILD_DIR)) {
			const std::string path = std::string(BUILD_DIR) + "/" + name;
			if (name == "packlet_" PRODUCT_VERSION "_amd64.deb" ||
			    (name.rfind("packlet_" PRODUCT_VERSION "_", 0) == 0 && name.size() > 4 &&
			     name.compare(name.size() - 4, 4, ".deb") == 0))
				sDeb = path;
			if (name.rfind("packlet-" PRODUCT_VERSION "-1.", 0) == 0 && name.size() > 4 &&
			    name.compare(name.size() - 4, 4, ".rpm") == 0)
				sRpm = path;
		}
	}

	void SetUp() override
	{
		fRoot = makeScratch("package-test");
		ASSERT_FALSE(fRoot.empty()) << std::strerror(errno);
	}
	void TearDown() override { scratch::removeAll(fRoot); }

	// What the Debian package lays out that is no folder.
	static std::vector<std::string> debFiles()
	{
		const Result listed = run({onPath("dpkg-deb"), "--contents", sDeb}, "/", {});
		std::string lines;
		std::istringstream contents(listed.out);
		for (std::string line; std::getline(contents, line);)
			lines += line.substr(0, 10) + " " + line.substr(line.find("./") + 1) + "\n";
		return filesOf(lines);
	}

	// Runs Packlet and Crushlet by name with the host at host, on a file of a scratch folder.
	void runBothAddOns(const std::string &host)
	{
		const std::string folder = fRoot + "/both";
		ASSERT_EQ(run({"/bin/mkdir", "-p", folder, fRoot + "/home"}, "/", {}).status, 0);
		scratch::writeFile(folder + "/notes 'one'.txt", "notes\n");
		const std::vector<std::string> settings = {"HOME=" + fRoot + "/home", "BE_ALERT_ANSWERS=0"};
		for (const deliverables::Deliverable &deliverable : deliverables::all()) {
			SCOPED_TRACE(deliverable.name);
			const Result ran =
			    run({host, deliverable.name, folder, "notes 'one'.txt"}, folder, settings);
			EXPECT_EQ(ran.status, 0) << ran.out;
			EXPECT_EQ(deliverables::members(deliverable.format,
			                                folder + "/notes 'one'.txt" + deliverable.suffix),
			          std::vector<std::string>{"notes 'one'.txt"})
			    << ran.out;
		}
	}

	static std::string sBuilt, sDeb, sRpm;
	std::string fRoot;
};

std::string Package::sBuilt, Package::sDeb, Package::sRpm;

TEST_F(Package, InstallsUnderUsrRunsItsMenusAndListsAllItLaysOut)
{
	if (const std::string missing = missingTool({"dpkg-deb", "lintian"}); !missing.empty()) {
		if (skipAllowed())
			GTEST_SKIP() << missing << " is missing";
		FAIL() << missing << " is missing: scripts/setup.sh installs it";
	}
	ASSERT_FALSE(sDeb.empty()) << sBuilt;
	const std::string deb = sDeb;

	// Debian's checks: no error and no warning (no ldconfig for private libraries, none of them
	// empty of needed libraries, a manual page for the host), and nothing about Dolphin's menu,
	// which is executable on purpose.
	const Result checked = run({onPath("lintian"), "--fail-on", "warning", deb}, "/", {});
	EXPECT_EQ(checked.status, 0) << checked.out;
	std::istringstream findings(checked.out);
	for (std::string line; std::getline(findings, line);) {
		EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
		EXPECT_NE(line.rfind("W: ", 0), 0u) << line;
		EXPECT_EQ(line.find("packlet-crushlet.desktop"), std::string::npos) << line;
	}

	const Result depends = run({onPath("dpkg-deb"), "--field", deb, "Depends"}, "/", {});
	for (const char *wanted : {"zip", "tar (>= ", "gzip (>= ", "libx11-6", "libxft2", "libc6",
	                           "libatk1.0-0", "libatk-bridge2.0-0", "libexpat1"})
		EXPECT_NE(depends.out.find(wanted), std::string::npos) << wanted << " in " << depends.out;

	// Every file and folder it lays out is one dpkg lists for it, and all lie under /usr.
	const std::string root = fRoot + "/root";
	ASSERT_EQ(run({onPath("dpkg-deb"), "-x", deb, root}, "/", {}).status, 0);
	const Result listed = run({onPath("dpkg-deb"), "--contents", deb}, "/", {});
	std::vector<std::string> packaged;
	std::istringstream contents(listed.out);
	for (std::string line; std::getline(contents, line);) {
		std::string path = line.substr(line.find("./") + 1);
		while (path.size() > 1 && path.back() == '/')
			path.pop_back();
		if (path != "/")
			packaged.push_back(root + path);
	}
	std::sort(packaged.begin(), packaged.end());
	const Result found = run({onPath("find"), root, "-mindepth", "1"}, "/", {});
	std::vector<std::string> laid;
	std::istringstream paths(found.out);
	for (std::string line; std::getline(paths, line);) {
		laid.push_back(line);
		EXPECT_EQ(line.rfind(root + "/usr", 0), 0u) << line;
	}
	std::sort(laid.begin(), laid.end());
	EXPECT_EQ(laid, packaged);
	for (const std::string &file : laid)
		EXPECT_EQ(testSettingIn(file), "") << file;

	// Dolphin runs the menu from /usr as from a user's prefix: executable either way.
	EXPECT_EQ(modeOf(root + "/usr/share/kio/servicemenus/packlet-crushlet.desktop"), 0755u);

	// One version: the package's, its changelog's latest entry's, the host's and the images'
	// (whose texts the run tests read) are all the project's.
	EXPECT_EQ(run({onPath("dpkg-deb"), "--field", deb, "Version"}, "/", {}).out,
	          PRODUCT_VERSION "\n");
	const Result changelog =
	    run({onPath("gzip"), "-dc", root + "/usr/" + kDocs + "/changelog.gz"}, "/", {});
	EXPECT_EQ(changelog.out.rfind("packlet (" PRODUCT_VERSION ") ", 0), 0u)
	    << "packaging/changelog's latest entry is not the project's version:\n"
	    << changelog.out;
	EXPECT_EQ(run({root + "/usr/bin/tracker-host", "--version"}, "/", {}).out,
	          "tracker-host " PRODUCT_VERSION "\n");

	// Built with Debian's default hardening: relocations read-only once done, and where there is
	// code to guard, the stack protector and the C library's checked functions.
	struct Hardened {
		std::string path;
		bool guarded; // calls __stack_chk_fail
		bool checked; // calls a __*_chk function of the C library
	};
	std::vector<Hardened> hardened = {{"/usr/" + std::string(host::kOwnPlace), true, true}};
	// Only libbe calls the C library's checked functions; the libraries that stand in for a
	// needed entry alone have no code at all.
	const std::vector<std::string> empty(std::begin(host::kEmptyLibraries),
	                                     std::end(host::kEmptyLibraries));
	for (const std::string &library : kLibraries) {
		const bool code = std::find(empty.begin(), empty.end(), library) == empty.end();
		hardened.push_back({"/usr/" + kLib + "/" + library, code, library == "libbe.so"});
	}
	for (const deliverables::Deliverable &deliverable : deliverables::all())
		hardened.push_back({"/usr/" + kAddOns + "/" + deliverable.name, true, true});
	for (const Hardened &file : hardened) {
		SCOPED_TRACE(file.path);
		EXPECT_NE(run({READELF, "-lW", root + file.path}, "/", {}).out.find("GNU_RELRO"),
		          std::string::npos);
		const std::string symbols =
		    run({READELF, "--dyn-syms", "-W", root + file.path}, "/", {}).out;
		if (file.guarded) {
			EXPECT_NE(symbols.find("__stack_chk_fail"), std::string::npos);
		}
		if (file.checked && BE_FORTIFIED) {
			EXPECT_NE(symbols.find("_chk@"), std::string::npos);
		}
	}

	// Stripped images that keep their type.
	for (const deliverables::Deliverable &deliverable : deliverables::all()) {
		const std::string image = deliverable.name;
		const std::string path = root + "/usr/" + kAddOns + "/" + image;
		EXPECT_NE(run({RSRC_LIST, path}, "/", {})
		              .out.find("'MIMS' 2 \"BEOS:TYPE\" 35 "
		                        "\"application/x-vnd.Be-elfexecutable"),
		          std::string::npos)
		    << image;
		EXPECT_EQ(run({READELF, "-S", path}, "/", {}).out.find(".symtab"), std::string::npos)
		    << image;
	}

	// A Nemo menu and Dolphin's, which name /usr/bin/tracker-host, started from the scratch root.
	const std::string home = fRoot + "/home";
	const std::string folder = fRoot + "/files";
	ASSERT_EQ(run({"/bin/mkdir", "-p", home, folder}, "/", {}).status, 0);
	const std::string name = "line\nbreak 'it's' $HOME.txt";
	scratch::writeFile(folder + "/" + name, "data\n");
	const std::vector<std::string> settings = {
	    "HOME=" + home, "BE_ALERT_ANSWERS=0", "XDG_DATA_HOME=" + home + "/data",
	    "XDG_CONFIG_HOME=" + home + "/config", "XDG_CONFIG_DIRS=" + fRoot + "/system"};
	const auto inRoot = [&](std::vector<std::string> argv) {
		EXPECT_FALSE(argv.empty());
		if (argv.empty())
			return argv;
		EXPECT_EQ(argv[0], "/usr/bin/tracker-host");
		argv[0] = root + argv[0];
		return argv;
	};
	const std::string action =
	    scratch::readFile(root + "/usr/share/nemo/actions/" + kVariants[0].nemo);
	const Result nemo =
	    run(inRoot(nemoLine(keyValue(action, "Nemo Action", "Exec"),
	                        keyValue(action, "Nemo Action", "Quote"), {folder + "/" + name})),
	        folder, settings);
	EXPECT_EQ(nemo.status, 0) << nemo.out;
	EXPECT_EQ(scratch::readFile(folder + "/" + name + ".zip").empty(), false) << nemo.out;

	const std::string menu =
	    scratch::readFile(root + "/usr/share/kio/servicemenus/packlet-crushlet.desktop");
	std::vector<std::string> argv =
	    inRoot(desktopWords(keyValue(menu, "Desktop Action crushlet", "Exec")));
	ASSERT_FALSE(argv.empty());
	EXPECT_EQ(argv.back(), "%F");
	argv.back() = folder + "/" + name;
	const Result dolphin = run(argv, folder, settings);
	EXPECT_EQ(dolphin.status, 0) << dolphin.out;
	EXPECT_TRUE(scratch::exists(folder + "/" + name + ".tgz")) << dolphin.out;

	// Only the package manager takes it out.
	const Result refused = run({root + "/usr/bin/tracker-host", "--uninstall"}, "/", settings);
	EXPECT_EQ(refused.status, 1) << refused.out;
	EXPECT_NE(refused.out.find("it belongs to a package"), std::string::npos) << refused.out;
}

// The RPM holds the Debian package's files under /usr, with the same modes, checked by rpmlint;
// installed into a scratch RPM root, its add-ons run from where it laid them, and its erasure
// leaves the root as it was.
TEST_F(Package, TheRpmLaysOutTheDebsFilesRunsAndErasesToNothing)
{
	if (const std::string missing = missingTool({"dpkg-deb", "rpm", "rpmbuild", "rpmlint"});
	    !missing.empty()) {
		if (skipAllowed())
			GTEST_SKIP() << missing << " is missing";
		FAIL() << missing << " is missing: scripts/setup.sh installs it";
	}
	ASSERT_FALSE(sRpm.empty()) << "the package target wrote no RPM:\n" << sBuilt;
	ASSERT_FALSE(sDeb.empty()) << sBuilt;
	const auto query = [](const std::vector<std::string> &what) {
		std::vector<std::string> argv = {onPath("rpm"), "--query", "--package"};
		argv.insert(argv.end(), what.begin(), what.end());
		argv.push_back(sRpm);
		return run(argv, "/", {}).out;
	};

	// rpmlint: no error and no warning, with only the filters the project's file explains.
	const Result checked =
	    run({onPath("rpmlint"), "-c", std::string(SOURCE_DIR) + "/packaging/rpmlint.toml", sRpm},
	        "/", {});
	EXPECT_EQ(checked.status, 0) << checked.out;
	EXPECT_NE(checked.out.find(" 0 errors, 0 warnings"), std::string::npos) << checked.out;

	// RPM's dependency finder names the libraries the programs load, and none of the private ones,
	// which the package offers nobody either; no scriptlet; the copyright is its license file.
	const std::string requires = query({"--requires"});
	for (const char *wanted : {"zip\n", "tar\n", "gzip\n", "libX11.so.6()", "libXft.so.2()",
	                           "libc.so.6()", "libatk-1.0.so.0()", "libatk-bridge-2.0.so.0()"})
	EXPECT_NE(requires.find(wanted), std::string::npos) << wanted << " in " << requires;
	const std::string provides = query({"--provides"});
	for (const std::string &library : kLibraries) {
		EXPECT_EQ(requires.find(library), std::string::npos) << requires;
		EXPECT_EQ(provides.find(library), std::string::npos) << provides;
	}
	EXPECT_EQ(query({"--scripts"}), "");
	EXPECT_EQ(query({"--licensefiles"}), "/usr/" + kDocs + "/copyright\n");
	EXPECT_EQ(query({"--queryformat", "%{VERSION}-%{RELEASE}"}), PRODUCT_VERSION "-1");

	// The same files as the Debian package's, with the same modes.
	const std::string listing = query({"--queryformat", "[%{FILEMODES:perms} %{FILENAMES}\n]"});
	EXPECT_EQ(filesOf(listing), debFiles());

	// The folders every system has, which the package leaves to the system: those above what it
	// lists.
	const std::string root = fRoot + "/root";
	std::istringstream listed(listing);
	std::vector<std::string> paths;
	for (std::string line; std::getline(listed, line);)
		paths.push_back(line.substr(line.find(' ') + 1));
	for (const std::string &path : paths)
		for (size_t at = path.rfind('/'); at != std::string::npos && at > 0;
		     at = path.rfind('/', at - 1)) {
			const std::string up = path.substr(0, at);
			if (std::find(paths.begin(), paths.end(), up) == paths.end()) {
				ASSERT_EQ(run({"/bin/mkdir", "-p", root + up}, "/", {}).status, 0);
			}
		}
	// The database lies in the root, beside /usr, where the package lays all out.
	const std::vector<std::string> before = everythingIn(root + "/usr");

	const std::vector<std::string> rpm = {onPath("rpm"), "--root", root, "--dbpath",
	                                      "/var/lib/rpm"};
	const auto rpmRun = [&](const std::vector<std::string> &args) {
		std::vector<std::string> argv = rpm;
		argv.insert(argv.end(), args.begin(), args.end());
		return run(argv, "/", {"HOME=" + fRoot + "/home"});
	};
	const Result made = rpmRun({"--initdb"});
	ASSERT_EQ(made.status, 0) << made.out;
	// The libraries the programs load are this system's, which no RPM database here lists.
	const Result installed = rpmRun({"--install", "--nodeps", sRpm});
	ASSERT_EQ(installed.status, 0) << installed.out;
	const Result found =
	    run({onPath("find"), root + "/usr", "!", "-type", "d", "-printf", "%M %P\\n"}, "/", {});
	std::string laid;
	std::istringstream lines(found.out);
	for (std::string line; std::getline(lines, line);)
		laid += line.substr(0, 11) + "/usr/" + line.substr(11) + "\n";
	EXPECT_EQ(filesOf(laid), filesOf(listing));

	runBothAddOns(root + "/usr/" + host::kOwnPlace);
	const Result version = run({root + "/usr/" + host::kOwnPlace, "--version"}, "/", {});
	EXPECT_EQ(version.out, "tracker-host " PRODUCT_VERSION "\n");

	const Result erased = rpmRun({"--erase", "packlet"});
	EXPECT_EQ(erased.status, 0) << erased.out;
	EXPECT_EQ(everythingIn(root + "/usr"), before);
}

// The source release holds every file git tracks and nothing else: no build folder, nothing of
// git's own.
TEST_F(Package, TheSourceReleaseHoldsTheTrackedFilesAlone)
{
	if (!scratch::exists(std::string(SOURCE_DIR) + "/.git"))
		GTEST_SKIP() << SOURCE_DIR << " is no git checkout: the release it came from is its list";
	if (const std::string missing = missingTool({"git", "tar", "xz"}); !missing.empty()) {
		if (skipAllowed())
			GTEST_SKIP() << missing << " is missing";
		FAIL() << missing << " is missing: scripts/setup.sh installs it";
	}
	const Result built = run({CMAKE_COMMAND, "--build", BUILD_DIR, "--target", "dist"}, "/", {});
	ASSERT_EQ(built.status, 0) << built.out;
	const Result tracked =
	    run({onPath("git"), "-c", "safe.directory=*", "-C", SOURCE_DIR, "ls-files", "--cached"},
	        "/", {});
	ASSERT_EQ(tracked.status, 0) << tracked.out;
	std::vector<std::string> wanted;
	std::istringstream names(tracked.out);
	for (std::string name; std::getline(names, name);)
		wanted.push_back("packlet-" PRODUCT_VERSION "/" + name);
	std::sort(wanted.begin(), wanted.end());
	for (const char *suffix : {".tar.gz", ".tar.xz"}) {
		SCOPED_TRACE(suffix);
		const std::string release = std::string(BUILD_DIR) + "/packlet-" PRODUCT_VERSION + suffix;
		const Result members = run({onPath("tar"), "--list", "--file", release}, "/", {});
		ASSERT_EQ(members.status, 0) << members.out;
		std::vector<std::string> held;
		std::istringstream lines(members.out);
		for (std::string line; std::getline(lines, line);) {
			held.push_back(line);
			EXPECT_EQ(line.find("/build/"), std::string::npos) << line;
			EXPECT_EQ(line.find("/.git/"), std::string::npos) << line;
		}
		// Packed in name order, so that the same files always give the same bytes.
		EXPECT_TRUE(std::is_sorted(held.begin(), held.end()));
		std::sort(held.begin(), held.end());
		EXPECT_EQ(held, wanted);
	}
}

} // namespace
