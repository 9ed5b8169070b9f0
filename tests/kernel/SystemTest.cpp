// The C library's system(): the wait status as POSIX gives it, a stop request that ends the whole
// command, and the terminal's keys, which reach the command and then its caller as in a shell.
#include "Cases.h"
#include "Descriptors.h"
#include "Scratch.h"

#include <StopRequest.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <errno.h>
#include <fcntl.h>
#include <fstream>
#include <pthread.h>
#include <set>
#include <signal.h>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// Waits, at most about ten seconds, until the file holds a line.
bool waitForLine(const std::string &path)
{
	for (int i = 0; i < 1000; i++) {
		std::ifstream in(path);
		std::string line;
		if (std::getline(in, line) && !line.empty())
			return true;
		usleep(10000);
	}
	return false;
}

pid_t pidIn(const std::string &path)
{
	return static_cast<pid_t>(atol(scratch::readFile(path).c_str()));
}

// Whether the process still runs: gone, or a zombie that nobody reaped, counts as ended.
bool running(pid_t pid)
{
	std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
	std::string text;
	if (pid <= 0 || !std::getline(stat, text))
		return false;
	const size_t after = text.rfind(')');
	return after != std::string::npos && after + 2 < text.size() && text[after + 2] != 'Z';
}

// Whether the process has ended within about five seconds: a signal is delivered a moment after
// it was sent.
bool endsSoon(pid_t pid)
{
	for (int i = 0; i < 500 && running(pid); i++)
		usleep(10000);
	return !running(pid);
}

// Whether the process ended within about twenty seconds, reaped with its status; one that has
// not is killed, so that no case leaves it behind.
bool reaped(pid_t pid, int *status)
{
	for (int i = 0; i < 2000; i++) {
		if (waitpid(pid, status, WNOHANG) == pid)
			return true;
		usleep(10000);
	}
	kill(pid, SIGKILL);
	waitpid(pid, status, 0);
	return false;
}

class System : public ::testing::Test
{
protected:
	void SetUp() override
	{
		be_standin::clear_stop();
		ASSERT_EQ(chdir(fFolder.path().c_str()), 0);
	}
	void TearDown() override
	{
		be_standin::clear_stop();
		if (chdir("/") != 0)
			ADD_FAILURE() << "cannot leave the scratch folder";
	}
	std::string at(const std::string &name) const { return fFolder / name; }

	scratch::Folder fFolder;
};

struct StatusCase : cases::Named {
	const char *command;
	bool exited;
	int value; // the exit status, or the signal
};

class Status : public System, public ::testing::WithParamInterface<StatusCase>
{
};

TEST_P(Status, IsTheCommandsWaitStatus)
{
	const StatusCase &c = GetParam();
	const int status = system(c.command);
	ASSERT_EQ(WIFEXITED(status), c.exited) << status;
	EXPECT_EQ(c.exited ? WEXITSTATUS(status) : WTERMSIG(status), c.value);
}

INSTANTIATE_TEST_SUITE_P(Commands, Status,
                         ::testing::Values(StatusCase{"success", "true", true, 0},
                                           StatusCase{"exitStatus", "exit 3", true, 3},
                                           StatusCase{"killed", "kill -KILL $$", false, SIGKILL},
                                           // A command is never taken for the shell's option.
                                           StatusCase{"leadingHyphen", "-x 2>/dev/null", true,
                                                      127}),
                         cases::CaseName());

TEST_F(System, WithoutACommandTellsWhetherThereIsAShell)
{
	EXPECT_NE(system(nullptr), 0);
}

TEST_F(System, WithAStopPendingStartsNothingAndTellsTheSignal)
{
	be_standin::request_stop(SIGHUP);
	const int status = system("touch started");
	ASSERT_TRUE(WIFSIGNALED(status)) << status;
	EXPECT_EQ(WTERMSIG(status), SIGHUP);
	EXPECT_FALSE(scratch::exists(at("started")));
}

std::atomic<int> gHandled{0};

void countKey(int)
{
	gHandled++;
}

// Follows the caller under ptrace and sends SIGTERM to the command's process in the moment it
// exists, before it starts the shell; every other stop goes on as it would untraced. False when
// the caller never ended.
bool stopTheNewProcessOfTracedCaller(pid_t caller, int *callerStatus)
{
	int status = 0;
	if (waitpid(caller, &status, 0) != caller || !WIFSTOPPED(status))
		return false;
	ptrace(PTRACE_SETOPTIONS, caller, nullptr,
	       PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK | PTRACE_O_TRACECLONE | PTRACE_O_TRACEEXEC |
	           PTRACE_O_EXITKILL);
	ptrace(PTRACE_CONT, caller, nullptr, nullptr);
	bool sent = false;
	for (;;) {
		const pid_t pid = waitpid(-1, &status, __WALL);
		if (pid < 0)
			return false;
		if (pid == caller && (WIFEXITED(status) || WIFSIGNALED(status))) {
			*callerStatus = status;
			return true;
		}
		if (!WIFSTOPPED(status))
			continue;
		long signal = WSTOPSIG(status);
		if ((status >> 16) != 0) {
			signal = 0; // an event stop: a new process, an exec
		} else if (signal == SIGSTOP && pid != caller) {
			// A new process's first stop: the stop is sent while it has not run at all yet.
			if (!sent)
				kill(pid, SIGTERM);
			sent = true;
			signal = 0;
		}
		ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void *>(signal));
	}
}

// A stop that reaches the command's process before the shell starts: there the caller's handler
// is not the command's (and would run on the caller's memory), so the stop ends the command as it
// would end the shell, and nothing of the command runs.
TEST_F(System, AStopInTheMomentAfterTheStartEndsTheCommand)
{
	const std::string report = at("report");
	const pid_t caller = fork();
	ASSERT_GE(caller, 0);
	if (caller == 0) {
		if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
			_exit(2);
		raise(SIGSTOP);
		struct sigaction action = {};
		action.sa_handler = countKey;
		sigaction(SIGTERM, &action, nullptr);
		const int status = system("touch ran");
		std::ofstream(report) << status << " " << gHandled.load() << "\n";
		_exit(0);
	}
	int callerStatus = 0;
	ASSERT_TRUE(stopTheNewProcessOfTracedCaller(caller, &callerStatus));
	if (WIFEXITED(callerStatus) && WEXITSTATUS(callerStatus) == 2)
		GTEST_SKIP() << "ptrace is not permitted here";
	int status = -1, handled = -1;
	std::istringstream(scratch::readFile(report)) >> status >> handled;
	ASSERT_TRUE(WIFSIGNALED(status)) << status;
	EXPECT_EQ(WTERMSIG(status), SIGTERM);
	EXPECT_EQ(handled, 0) << "the caller's handler ran for the command's stop";
	EXPECT_FALSE(scratch::exists(at("ran")));
}

void reapEveryChild(int)
{
	const int saved = errno;
	while (waitpid(-1, nullptr, WNOHANG) > 0) {
	}
	errno = saved;
}

// A caller whose SIGCHLD handler reaps whatever ends still gets the command's own status: the
// handler never runs before the wait has the command.
TEST_F(System, ACallersChildHandlerNeverTakesTheCommandsStatus)
{
	const std::string report = at("report");
	const pid_t caller = fork();
	ASSERT_GE(caller, 0);
	if (caller == 0) {
		struct sigaction action = {};
		action.sa_handler = reapEveryChild;
		sigaction(SIGCHLD, &action, nullptr);
		{
			std::ofstream out(report);
			for (int i = 0; i < 20; i++)
				out << system("exit 3") << "\n";
		}
		_exit(0);
	}
	int callerStatus = 0;
	ASSERT_TRUE(reaped(caller, &callerStatus));
	std::istringstream lines(scratch::readFile(report));
	int count = 0;
	for (int status; lines >> status; count++) {
		ASSERT_TRUE(WIFEXITED(status)) << status;
		EXPECT_EQ(WEXITSTATUS(status), 3);
	}
	EXPECT_EQ(count, 20);
}

// The signal fields of a process's status, as /proc gives them.
std::string statusField(const std::string &status, const std::string &field)
{
	std::istringstream lines(status);
	for (std::string line; std::getline(lines, line);)
		if (line.compare(0, field.size() + 1, field + ":") == 0)
			return line.substr(line.find_first_not_of(" \t", field.size() + 1));
	return "";
}

unsigned long long bitOf(int signal)
{
	return 1ULL << (signal - 1);
}

// What the command starts with: its own group, the caller's mask without the block that
// system() adds while it waits, an ignored signal still ignored, and the terminal's job-control
// stops ignored.
TEST_F(System, TheCommandStartsInItsOwnGroupWithTheCallersMaskAndIgnoredSignals)
{
	const std::string report = at("report");
	const pid_t caller = fork();
	ASSERT_GE(caller, 0);
	if (caller == 0) {
		struct sigaction action = {};
		action.sa_handler = SIG_IGN;
		sigaction(SIGUSR2, &action, nullptr);
		sigset_t mask;
		sigemptyset(&mask);
		sigaddset(&mask, SIGWINCH);
		sigprocmask(SIG_SETMASK, &mask, nullptr);
		const int status = system("exec cat /proc/self/status > status; ");
		std::ofstream(report) << status << " " << getpgrp() << "\n";
		_exit(0);
	}
	int callerStatus = 0;
	ASSERT_TRUE(reaped(caller, &callerStatus));
	int status = -1;
	pid_t callerGroup = 0;
	std::istringstream(scratch::readFile(report)) >> status >> callerGroup;
	ASSERT_EQ(status, 0);
	const std::string command = scratch::readFile(at("status"));
	const unsigned long long blocked = std::stoull(statusField(command, "SigBlk"), nullptr, 16);
	const unsigned long long ignored = std::stoull(statusField(command, "SigIgn"), nullptr, 16);
	EXPECT_EQ(blocked, bitOf(SIGWINCH));
	EXPECT_EQ(ignored & (bitOf(SIGUSR2) | bitOf(SIGTTOU) | bitOf(SIGTTIN)),
	          bitOf(SIGUSR2) | bitOf(SIGTTOU) | bitOf(SIGTTIN));
	const std::string pid = statusField(command, "Pid");
	const std::string group = statusField(command, "NSpgid");
	EXPECT_EQ(group.substr(0, group.find_first_of(" \t")), pid) << "a group of its own";
	EXPECT_NE(std::to_string(callerGroup), pid);
}

// A caller may close every descriptor between commands, and its next files may take the numbers
// of what a call kept open: the next call neither reads them nor writes into them.
TEST_F(System, ACallerThatClosedEveryDescriptorKeepsItsNewFilesWhole)
{
	const std::set<int> before = descriptors::open();
	ASSERT_EQ(system("true"), 0);
	for (int fd : descriptors::open())
		if (before.count(fd) == 0)
			close(fd);
	std::vector<int> files;
	for (int i = 0; i < 4; i++) {
		const std::string name = at("file" + std::to_string(i));
		scratch::writeFile(name, "kept");
		files.push_back(open(name.c_str(), O_RDWR | O_CLOEXEC));
		ASSERT_GE(files.back(), 0);
	}
	ASSERT_EQ(system("true"), 0);
	for (size_t i = 0; i < files.size(); i++) {
		EXPECT_EQ(lseek(files[i], 0, SEEK_CUR), 0) << "a file was read or written: " << i;
		close(files[i]);
		EXPECT_EQ(scratch::readFile(at("file" + std::to_string(i))), "kept");
	}
}

// Calls from several threads at once each wait for their own command and get its status.
TEST_F(System, CallsFromManyThreadsAtOnceEachGetTheirOwnStatus)
{
	const int kThreads = 8;
	std::vector<int> statuses(kThreads, -1);
	std::vector<std::thread> threads;
	for (int i = 0; i < kThreads; i++)
		threads.emplace_back([&statuses, i] {
			statuses[i] = system(("sleep 0.2; exit " + std::to_string(i + 1)).c_str());
		});
	for (std::thread &thread : threads)
		thread.join();
	for (int i = 0; i < kThreads; i++) {
		ASSERT_TRUE(WIFEXITED(statuses[i])) << i << ": " << statuses[i];
		EXPECT_EQ(WEXITSTATUS(statuses[i]), i + 1);
	}
}

struct StopCase : cases::Named {
	int signal;
	const char *command; // writes the pids of what runs into "first" and "second"
};

class Stop : public System, public ::testing::WithParamInterface<StopCase>
{
};

// Every process of the command ends, even one that ignores the signal, and nothing after it runs.
TEST_P(Stop, EndsEveryProcessOfTheCommand)
{
	const StopCase &c = GetParam();
	std::thread asker([&] {
		if (waitForLine(at("first")) && waitForLine(at("second")))
			be_standin::request_stop(c.signal);
	});
	const Clock::time_point start = Clock::now();
	const int status = system(c.command);
	const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
	asker.join();

	ASSERT_TRUE(WIFSIGNALED(status)) << status;
	EXPECT_EQ(WTERMSIG(status), c.signal);
	EXPECT_LT(seconds, 15) << "the command outlived its grace";
	EXPECT_TRUE(endsSoon(pidIn(at("first"))));
	EXPECT_TRUE(endsSoon(pidIn(at("second"))));
	EXPECT_FALSE(scratch::exists(at("after")));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Stop,
    ::testing::Values(StopCase{"pipelineTerm", SIGTERM,
                               "sh -c 'echo $$ > first; exec sleep 30' | "
                               "sh -c 'echo $$ > second; exec sleep 30'; touch after"},
                      StopCase{"pipelineInterrupt", SIGINT,
                               "sh -c 'echo $$ > first; exec sleep 30' | "
                               "sh -c 'echo $$ > second; exec sleep 30'; touch after"},
                      StopCase{"substitutionHangUp", SIGHUP,
                               "s=$( { sh -c 'echo $$ > first; exec sleep 30' | "
                               "sh -c 'echo $$ > second; exec sleep 30'; } 3>&1 ); touch after"},
                      StopCase{
                          "ignoresTheSignal", SIGTERM,
                          "trap '' TERM; echo $$ > first; "
                          "sh -c 'trap \"\" TERM; echo $$ > second; while :; do sleep 1; done'; "
                          "touch after"}),
    cases::CaseName());

enum Disposition { kDefault, kIgnored, kHandled, kNoEarlierCall };
enum KeyComes { kToTheCaller, kFromTheCommand };

struct KeyCase : cases::Named {
	int key;
	Disposition disposition;
	KeyComes comes;
	const char *command; // writes its pid into "first"
	bool callerDies;     // of the key, once the command was reaped
	bool commandEnds;    // before its own end
	// The caller's action for the key during an earlier command, changed since: system() must
	// not go by what it found then.
	Disposition earlier = kNoEarlierCall;
};

struct sigaction actionFor(Disposition disposition)
{
	struct sigaction action = {};
	action.sa_handler = disposition == kDefault   ? SIG_DFL
	                    : disposition == kIgnored ? SIG_IGN
	                                              : countKey;
	return action;
}

class Key : public System, public ::testing::WithParamInterface<KeyCase>
{
};

// In a process of its own, which the key may end: it calls system() and notes what came back.
TEST_P(Key, ReachesTheCommandAndThenTheCaller)
{
	const KeyCase &c = GetParam();
	const std::string report = at("report");
	const pid_t caller = fork();
	ASSERT_GE(caller, 0);
	if (caller == 0) {
		if (c.earlier != kNoEarlierCall) {
			const struct sigaction earlier = actionFor(c.earlier);
			sigaction(c.key, &earlier, nullptr);
			if (system("true") != 0)
				_exit(5);
		}
		const struct sigaction action = actionFor(c.disposition);
		sigaction(c.key, &action, nullptr);
		const int status = system(c.command);
		struct sigaction after;
		sigaction(c.key, nullptr, &after);
		std::ofstream(report) << status << " " << gHandled.load() << " "
		                      << (after.sa_handler == action.sa_handler) << "\n";
		_exit(0);
	}
	if (c.comes == kToTheCaller) {
		ASSERT_TRUE(waitForLine(at("first")));
		kill(caller, c.key);
	}
	int callerStatus = 0;
	ASSERT_TRUE(reaped(caller, &callerStatus)) << "the caller never ended";

	EXPECT_TRUE(endsSoon(pidIn(at("first")))) << "the command outlived its caller";
	if (c.callerDies) {
		ASSERT_TRUE(WIFSIGNALED(callerStatus)) << callerStatus;
		EXPECT_EQ(WTERMSIG(callerStatus), c.key);
		EXPECT_FALSE(scratch::exists(report)) << "system() returned to a caller that the key ends";
		return;
	}
	ASSERT_TRUE(WIFEXITED(callerStatus)) << callerStatus;
	int status = -1, handled = -1, restored = 0;
	std::istringstream(scratch::readFile(report)) >> status >> handled >> restored;
	EXPECT_EQ(handled, c.disposition == kHandled ? 1 : 0) << "a handler runs once for one key";
	EXPECT_EQ(restored, 1) << "the caller's own action comes back";
	if (c.commandEnds) {
		ASSERT_TRUE(WIFSIGNALED(status)) << status;
		EXPECT_EQ(WTERMSIG(status), c.key);
	} else {
		ASSERT_TRUE(WIFEXITED(status)) << status;
		EXPECT_EQ(WEXITSTATUS(status), 4);
	}
}

const char kSleeper[] = "echo $$ > first; exec sleep 30";
const char kKillsItsGroup[] = "echo $$ > first; kill -INT 0; sleep 30";
// An ignored key stays ignored in the command too, which then ends by itself.
const char kEndsByItself[] = "echo $$ > first; sleep 1; exit 4";

INSTANTIATE_TEST_SUITE_P(
    Keys, Key,
    ::testing::Values(
        KeyCase{"defaultInterrupt", SIGINT, kDefault, kToTheCaller, kSleeper, true, true},
        KeyCase{"defaultCommandEndedByTheKey", SIGINT, kDefault, kFromTheCommand, kKillsItsGroup,
                true, true},
        KeyCase{"handledInterrupt", SIGINT, kHandled, kToTheCaller, kSleeper, false, true},
        KeyCase{"handledQuit", SIGQUIT, kHandled, kToTheCaller, kSleeper, false, true},
        KeyCase{"handledCommandEndedByTheKey", SIGINT, kHandled, kFromTheCommand, kKillsItsGroup,
                false, true},
        KeyCase{"ignoredInterrupt", SIGINT, kIgnored, kToTheCaller, kEndsByItself, false, false},
        KeyCase{"defaultSinceAHandledCall", SIGINT, kDefault, kToTheCaller, kSleeper, true, true,
                kHandled},
        KeyCase{"ignoredSinceAHandledCall", SIGINT, kIgnored, kToTheCaller, kEndsByItself, false,
                false, kHandled},
        KeyCase{"handledSinceADefaultCall", SIGQUIT, kHandled, kToTheCaller, kSleeper, false, true,
                kDefault},
        KeyCase{"handledSinceAnIgnoredCall", SIGINT, kHandled, kToTheCaller, kSleeper, false, true,
                kIgnored}),
    cases::CaseName());

} // namespace
