// system(): the C library's shell runner, which a stop request and the terminal's keys end whole.
//
// The command runs in a process group of its own, so that a stop asked of this process alone
// (SIGTERM to its pid) can end every process of a pipeline. Being out of the terminal's
// foreground group, the command no longer hears Ctrl-C or Ctrl-\ itself: the caller hears them
// and passes them on to the command's group. A caller that left such a key at its default action
// dies of it once the command has been reaped, as a shell does; a caller with a handler of its own
// has it run at once (the host's asks the run to stop); an ignored key stays ignored.
#include <StopRequest.h>

#include <errno.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

extern char **environ;

namespace
{

const char kShell[] = "/bin/sh";

// How long a command may take to end after it was asked to stop, before it is killed outright.
const int kGraceMilliseconds = 3000;

// The keys that a terminal sends its foreground group, and that POSIX has system()'s caller
// survive while the command runs.
const int kKeys[] = {SIGINT, SIGQUIT};
const int kKeyCount = 2;

// The wake pipes of the calls that wait now, for the key handler to write to: each the write end
// plus one, 0 for a free slot. A fixed table, so that the handler never takes a lock or allocates.
const int kSlots = 32;
std::atomic<int> gWakeEnds[kSlots];
std::atomic<int> gKeyHeard[kKeyCount]; // how often each key came while a call waited
// The caller's own handler of each key, for on_key to run: a sa_sigaction when gPriorTakesInfo,
// else a sa_handler; none while 0.
std::atomic<void *> gPriorHandler[kKeyCount];
std::atomic<bool> gPriorTakesInfo[kKeyCount];

struct Handlers {
	std::mutex lock;
	int users = 0;
	struct sigaction prior[kKeyCount];
	bool known[kKeyCount] = {}; // prior holds what the last call found
	bool installed[kKeyCount] = {};
};

Handlers &handlers()
{
	static Handlers *instance = new Handlers;
	return *instance;
}

int key_index(int signal)
{
	for (int i = 0; i < kKeyCount; i++)
		if (kKeys[i] == signal)
			return i;
	return -1;
}

bool is_function(const struct sigaction &action)
{
	return (action.sa_flags & SA_SIGINFO) != 0 ||
	       (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN);
}

void on_key(int signal, siginfo_t *info, void *context)
{
	const int saved = errno;
	const int index = key_index(signal);
	if (index >= 0) {
		// The caller's handler first: a wait woken by the key must find the stop it asks for
		// already made, or it would pass the key on as a plain key and the command's end would
		// read as a failure.
		void *prior = gPriorHandler[index].load();
		if (prior != NULL && gPriorTakesInfo[index].load())
			reinterpret_cast<void (*)(int, siginfo_t *, void *)>(prior)(signal, info, context);
		else if (prior != NULL)
			reinterpret_cast<void (*)(int)>(prior)(signal);
		gKeyHeard[index].fetch_add(1);
		const char byte = 1;
		for (int slot = 0; slot < kSlots; slot++) {
			const int end = gWakeEnds[slot].load() - 1;
			if (end >= 0) {
				ssize_t written = write(end, &byte, 1);
				(void)written;
			}
		}
	}
	errno = saved;
}

// Signal by signal: the C library fills in only as much of a set as the kernel has signals.
bool same_signals(const sigset_t &a, const sigset_t &b)
{
	for (int number = 1; number < NSIG; number++)
		if (sigismember(&a, number) != sigismember(&b, number))
			return false;
	return true;
}

bool same_action(const struct sigaction &a, const struct sigaction &b)
{
	return a.sa_flags == b.sa_flags &&
	       ((a.sa_flags & SA_SIGINFO) != 0 ? a.sa_sigaction == b.sa_sigaction
	                                       : a.sa_handler == b.sa_handler) &&
	       same_signals(a.sa_mask, b.sa_mask);
}

// on_key in the place of the caller's action prior, which it runs first.
struct sigaction key_action(int index, const struct sigaction &prior)
{
	const bool takesInfo = (prior.sa_flags & SA_SIGINFO) != 0;
	gPriorTakesInfo[index].store(takesInfo);
	gPriorHandler[index].store(!is_function(prior) ? NULL
	                           : takesInfo         ? reinterpret_cast<void *>(prior.sa_sigaction)
	                                               : reinterpret_cast<void *>(prior.sa_handler));
	struct sigaction ours = {};
	ours.sa_sigaction = on_key;
	ours.sa_flags = SA_SIGINFO;
	// A key at its default action would have ended the caller, never interrupted a call.
	if (!is_function(prior) || (prior.sa_flags & SA_RESTART) != 0)
		ours.sa_flags |= SA_RESTART;
	ours.sa_mask = prior.sa_mask;
	return ours;
}

// While any call waits, the keys go through on_key; an ignored key is left ignored. The first
// call in keeps the caller's actions, and the last one out puts them back. Gives the keys that
// now have a handler, which the command's process must put back to their default. A caller
// keeps its actions from one command to the next, so ours is set in the same step as the
// caller's is read, made for the action the last call found; only a changed one is set again.
sigset_t install_key_handlers()
{
	Handlers &h = handlers();
	std::lock_guard<std::mutex> guard(h.lock);
	if (h.users++ == 0) {
		for (int i = 0; i < kKeyCount; i++) {
			h.installed[i] = false;
			struct sigaction now;
			if (h.known[i] && h.prior[i].sa_handler != SIG_IGN) {
				struct sigaction guessed = key_action(i, h.prior[i]);
				if (sigaction(kKeys[i], &guessed, &now) != 0) {
					h.known[i] = false;
					continue;
				}
				if (same_action(now, h.prior[i])) {
					h.installed[i] = true;
					continue;
				}
				// Changed since the last call: what the caller set now stands.
				if (now.sa_handler == SIG_IGN && (now.sa_flags & SA_SIGINFO) == 0)
					sigaction(kKeys[i], &now, NULL);
			} else if (sigaction(kKeys[i], NULL, &now) != 0) {
				h.known[i] = false;
				continue;
			}
			h.prior[i] = now;
			h.known[i] = true;
			if ((now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_IGN)
				continue;
			struct sigaction ours = key_action(i, now);
			h.installed[i] = sigaction(kKeys[i], &ours, NULL) == 0;
		}
	}
	sigset_t handled;
	sigemptyset(&handled);
	for (int i = 0; i < kKeyCount; i++)
		if (h.installed[i])
			sigaddset(&handled, kKeys[i]);
	return handled;
}

// Gives the actions the caller had.
void remove_key_handlers(struct sigaction prior[])
{
	Handlers &h = handlers();
	std::lock_guard<std::mutex> guard(h.lock);
	for (int i = 0; i < kKeyCount; i++)
		prior[i] = h.prior[i];
	if (--h.users > 0)
		return;
	for (int i = 0; i < kKeyCount; i++)
		if (h.installed[i])
			sigaction(kKeys[i], &h.prior[i], NULL);
}

// The caller's signals that run a handler of its own, other than the keys: read once in each
// process, at its first call, since a program sets its handlers up as it starts. The command's
// process then puts just those back to their default before it unblocks anything, rather than
// asking the kernel about every signal on each call. A new process (fork) reads them anew.
struct CaughtSignals {
	std::mutex lock;
	pid_t reader = 0;
	sigset_t caught;
};

sigset_t caught_signals(pid_t self)
{
	static CaughtSignals *instance = new CaughtSignals;
	std::lock_guard<std::mutex> guard(instance->lock);
	if (instance->reader != self) {
		sigemptyset(&instance->caught);
		for (int number = 1; number < NSIG; number++) {
			struct sigaction now;
			if (key_index(number) < 0 && sigaction(number, NULL, &now) == 0 && is_function(now))
				sigaddset(&instance->caught, number);
		}
		instance->reader = self;
	}
	return instance->caught;
}

// A wake pipe of the calling thread's own, known to the key handler while a call of the thread
// waits. Made at the thread's first call and kept until the thread ends: a pipe made and closed
// for every command cost more than the rest of the call's own set-up.
struct WakeSlot {
	int ends[2] = {-1, -1};
	ino_t pipe = 0; // the pipe's inode, which both ends must still name
	int slot = -1;
	pid_t owner = 0; // the process that made the pipe: a forked one makes its own
	WakeSlot() = default;
	~WakeSlot()
	{
		leave();
		release();
	}
	// Closes the ends where they still are the pipe, and forgets them.
	void release()
	{
		const bool made = ends[0] >= 0 && still_made();
		for (int &end : ends) {
			if (made)
				close(end);
			end = -1;
		}
	}
	WakeSlot(const WakeSlot &) = delete;
	WakeSlot &operator=(const WakeSlot &) = delete;
	// Known to the handler from now until leave(). A byte left by a key that came between calls
	// only wakes the wait once, to find nothing new to pass on.
	void enter(pid_t self)
	{
		if (owner != self) {
			// Inherited through fork, the pipe would be shared with the parent's waits.
			release();
			slot = -1;
			owner = self;
		}
		// Closed by the caller meanwhile, the numbers may now be another file's: left alone.
		if (ends[0] >= 0 && !still_made())
			ends[0] = ends[1] = -1;
		if (ends[0] < 0 && !make())
			return;
		for (int i = 0; i < kSlots && slot < 0; i++) {
			int expected = 0;
			if (gWakeEnds[i].compare_exchange_strong(expected, ends[1] + 1))
				slot = i;
		}
	}
	bool make()
	{
		struct stat made;
		if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
			ends[0] = ends[1] = -1;
			return false;
		}
		if (fstat(ends[0], &made) != 0) {
			close(ends[0]);
			close(ends[1]);
			ends[0] = ends[1] = -1;
			return false;
		}
		pipe = made.st_ino;
		return true;
	}
	bool still_made() const
	{
		for (int end : ends) {
			struct stat now;
			if (fstat(end, &now) != 0 || !S_ISFIFO(now.st_mode) || now.st_ino != pipe)
				return false;
		}
		return true;
	}
	void leave()
	{
		if (slot >= 0)
			gWakeEnds[slot].store(0);
		slot = -1;
	}
	void drain()
	{
		char bytes[64];
		while (ends[0] >= 0 && read(ends[0], bytes, sizeof bytes) > 0) {
		}
	}
};

// The calling thread's wake pipe, entered for as long as one call waits.
struct WakeEntry {
	WakeSlot &wake;
	explicit WakeEntry(pid_t self) : wake(thread_wake()) { wake.enter(self); }
	~WakeEntry() { wake.leave(); }
	static WakeSlot &thread_wake()
	{
		thread_local WakeSlot own;
		return own;
	}
};

long now_milliseconds()
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

// The caller's standard output and error where nobody reads them any more: a pipe whose reader
// has gone, as when the caller's output went into a program that ended (`| head -1`). What the
// command wrote there would be lost, and would end it (SIGPIPE) or fail it; it writes into
// /dev/null instead and goes on.
struct Outputs {
	int nowhere = -1; // /dev/null, open while the command starts
	bool unread[3] = {};
	Outputs()
	{
		struct pollfd outputs[2] = {{1, 0, 0}, {2, 0, 0}};
		if (poll(outputs, 2, 0) > 0)
			for (int fd = 1; fd <= 2; fd++)
				unread[fd] = (outputs[fd - 1].revents & POLLERR) != 0;
		if (unread[1] || unread[2])
			nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
	}
	~Outputs()
	{
		if (nowhere >= 0)
			close(nowhere);
	}
	Outputs(const Outputs &) = delete;
	Outputs &operator=(const Outputs &) = delete;
};

// How the command's process is started. Beside the caller (CLONE_VM without CLONE_VFORK): on the
// caller's memory, on a stack of the call's own, while the caller goes on to its wait. The vfork
// way suspends the caller until the shell has been loaded and wakes it then, in the moment the
// shell starts on the same processor: measured, that wake-up cost each command a sixth of its
// time. Beside the caller, the child may only make system calls that leave errno alone, which is
// the caller's thread's; so it does where those calls can be made directly, and where a
// sanitizer's C library, which turns vfork into a fork and watches every thread, is not in the
// way. Elsewhere the vfork way stands.
#if defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define BE_START_BESIDE 1
#endif

// The child's stack while it starts the shell: it makes a handful of system calls and nothing
// else.
const size_t kChildStack = 16384;

#if BE_START_BESIDE
// A system call that writes no errno.
long direct_call(long number, long a = 0, long b = 0, long c = 0, long d = 0)
{
	long result;
	register long r10 __asm__("r10") = d;
	__asm__ volatile("syscall"
	                 : "=a"(result)
	                 : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10)
	                 : "rcx", "r11", "memory");
	return result;
}
#else
long direct_call(long number, long a = 0, long b = 0, long c = 0, long d = 0)
{
	return syscall(number, a, b, c, d);
}
#endif

// The kernel's own form of an action, as rt_sigaction takes it.
struct KernelAction {
	void (*handler)(int);
	unsigned long flags;
	void (*restorer)();
	unsigned long mask;
};

// All that the child needs, worked out by the caller before the child exists, so that the child
// calls nothing of the C library.
struct ShellStart {
	const char *const *argv;
	char *const *envp;
	unsigned long mask; // the caller's mask, in the kernel's form
	int plain[NSIG];    // the signals that go back to their default action
	int plainCount;
	const Outputs &outputs;
	volatile bool grouped; // the child made its group (seen by a caller that shares its memory)
	ShellStart(const char *const argv[], const sigset_t &callerMask, const sigset_t &caught,
	           const Outputs &outputs)
	    : argv(argv), envp(environ), mask(0), plainCount(0), outputs(outputs), grouped(false)
	{
		for (int number = 1; number < NSIG; number++) {
			if (sigismember(&caught, number) == 1)
				plain[plainCount++] = number;
			if (number <= 64 && sigismember(&callerMask, number) == 1)
				mask |= 1UL << (number - 1);
		}
	}
};

// The child's side: until it execs the shell it runs on the caller's memory, so its cost is flat
// in the caller's size and threads. It ends through the system call itself (an exit wrapper may
// run a sanitizer's checks on the caller's memory), and never returns. It takes its own group,
// the caller's mask, and the terminal's job-control stops ignored, since a group out of the
// foreground that wrote or read there would stop for good. Every signal comes blocked from the
// caller: the caller's handlers, which would take a stop sent to the command for the caller's own
// and run on the caller's memory, give way to the default actions before any can run. The
// command gets descriptors 0, 1 and 2 only: what else the caller holds open is none of its
// business, and a descriptor that it kept would keep a pipe of the caller's open.
[[noreturn]] void run_shell(ShellStart &start)
{
	if (direct_call(SYS_setpgid, 0, 0) == 0)
		start.grouped = true;
	for (int fd = 1; fd <= 2; fd++)
		if (start.outputs.unread[fd] && start.outputs.nowhere >= 0)
			direct_call(SYS_dup2, start.outputs.nowhere, fd);
	direct_call(SYS_close_range, 3, ~0U, 0);
	KernelAction plain = {SIG_DFL, 0, NULL, 0};
	for (int i = 0; i < start.plainCount; i++)
		direct_call(SYS_rt_sigaction, start.plain[i], reinterpret_cast<long>(&plain), 0, 8);
	KernelAction ignored = {SIG_IGN, 0, NULL, 0};
	direct_call(SYS_rt_sigaction, SIGTTOU, reinterpret_cast<long>(&ignored), 0, 8);
	direct_call(SYS_rt_sigaction, SIGTTIN, reinterpret_cast<long>(&ignored), 0, 8);
	direct_call(SYS_rt_sigprocmask, SIG_SETMASK, reinterpret_cast<long>(&start.mask), 0, 8);
	direct_call(SYS_execve, reinterpret_cast<long>(kShell), reinterpret_cast<long>(start.argv),
	            reinterpret_cast<long>(start.envp));
	direct_call(SYS_exit_group, 127);
	for (;;) {
	}
}

#if BE_START_BESIDE
int shell_entry(void *start)
{
	run_shell(*static_cast<ShellStart *>(start));
}
#endif

// The command's process, or -1 with errno set; every signal is blocked in the calling thread.
// stack is the child's while it starts, and must outlive the wait for it.
pid_t start_shell(ShellStart &start, unsigned char *stack)
{
#if BE_START_BESIDE
	return clone(shell_entry, stack + kChildStack, CLONE_VM | SIGCHLD, &start);
#else
	(void)stack;
	// A vfork child writes the caller's errno until it execs, so it is given back afterwards.
	const int saved = errno;
	const pid_t child = vfork();
	if (child == 0)
		run_shell(start);
	if (child < 0)
		return -1;
	errno = saved;
	return child;
#endif
}

// Waits for the child; a stop request, or a key the caller heard, is passed on to its group.
// Gives the child's wait status (-1 when it cannot be had) and whether a stop came while it ran;
// forwarded counts the keys passed on, from what had come before the call.
int wait_for_command(pid_t child, WakeSlot &wake, int forwarded[], bool *stopped)
{
	const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
	const int stopFd = be_standin::stop_descriptor();
	long killAt = -1;
	*stopped = false;
	for (;;) {
		int status = 0;
		if (pidFd < 0) {
			// Without a descriptor for the child, only a signal to this thread cuts the wait.
			const pid_t got = waitpid(child, &status, 0);
			if (got == child)
				return status;
			if (got < 0 && errno != EINTR)
				return -1;
		} else {
			struct pollfd fds[3] = {
			    {pidFd, POLLIN, 0}, {*stopped ? -1 : stopFd, POLLIN, 0}, {wake.ends[0], POLLIN, 0}};
			const long left = killAt < 0 ? -1 : killAt - now_milliseconds();
			const int ready = poll(fds, 3, killAt < 0 ? -1 : left > 0 ? static_cast<int>(left) : 0);
			if (ready == 0 && killAt >= 0) {
				kill(-child, SIGKILL);
				killAt = -1;
			}
			if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP)) != 0) {
				// Ended but not yet reaped, the child still holds its group's id: what a
				// stopped command left running can still be ended through it.
				if (*stopped)
					kill(-child, SIGKILL);
				pid_t got;
				while ((got = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
				}
				const int failure = errno;
				close(pidFd);
				errno = failure;
				return got == child ? status : -1;
			}
		}
		if (!*stopped && be_standin::stop_signal() != 0) {
			*stopped = true;
			kill(-child, be_standin::stop_signal());
			killAt = now_milliseconds() + kGraceMilliseconds;
		}
		wake.drain();
		for (int i = 0; i < kKeyCount; i++) {
			const int heard = gKeyHeard[i].load();
			if (heard != forwarded[i]) {
				forwarded[i] = heard;
				kill(-child, kKeys[i]);
			}
		}
	}
}

} // namespace

extern "C" int system(const char *command)
{
	if (command == NULL)
		return access(kShell, X_OK) == 0 ? 1 : 0;
	// A run asked to stop starts nothing more: the command counts as ended by the signal.
	if (be_standin::stop_signal() != 0)
		return be_standin::stop_signal();

	const pid_t self = getpid();
	WakeEntry entry(self);
	WakeSlot &wake = entry.wake;
	sigset_t caught = caught_signals(self);
	const sigset_t keys = install_key_handlers();
	for (int i = 0; i < kKeyCount; i++)
		if (sigismember(&keys, kKeys[i]) == 1)
			sigaddset(&caught, kKeys[i]);
	int before[kKeyCount];
	int forwarded[kKeyCount];
	for (int i = 0; i < kKeyCount; i++)
		before[i] = forwarded[i] = gKeyHeard[i].load();
	// A handler of the caller's could reap the command before the wait does, so SIGCHLD waits
	// blocked while one is set. Without one the block would only hold the signal back for the
	// process, whose other threads would be woken for it on every command, to drop it.
	struct sigaction onChildEnd;
	const bool holdChildEnds =
	    sigaction(SIGCHLD, NULL, &onChildEnd) != 0 || is_function(onChildEnd);
	sigset_t every, callerMask;
	sigfillset(&every);
	pthread_sigmask(SIG_BLOCK, &every, &callerMask);
	sigset_t waitMask = callerMask;
	if (holdChildEnds)
		sigaddset(&waitMask, SIGCHLD);

	int status = -1;
	int failure = 0;
	bool stopped = false;
	const char *argv[] = {"sh", "-c", "--", command, NULL};
	const Outputs outputs;
	ShellStart start(argv, callerMask, caught, outputs);
	alignas(16) unsigned char stack[kChildStack];
	const pid_t child = start_shell(start, stack);
	if (child < 0)
		failure = errno;
	pthread_sigmask(SIG_SETMASK, &waitMask, NULL);
	if (child >= 0) {
		// The group is made here too, before any signal is sent to it, unless the child is seen
		// to have made it: a child beside the caller may not have run yet, and one of a C library
		// whose vfork is a fork (a sanitizer's) cannot be seen.
		if (!start.grouped)
			setpgid(child, child);
		status = wait_for_command(child, wake, forwarded, &stopped);
		if (status == -1)
			failure = errno;
	}

	struct sigaction prior[kKeyCount];
	remove_key_handlers(prior);
	if (holdChildEnds)
		pthread_sigmask(SIG_SETMASK, &callerMask, NULL);

	// A key that would have ended the caller ends it now, and so does a command that such a key
	// ended by another way; a handler of the caller's own has already run for a key it heard.
	for (int i = 0; i < kKeyCount; i++) {
		if ((prior[i].sa_flags & SA_SIGINFO) == 0 && prior[i].sa_handler == SIG_IGN)
			continue;
		const bool heard = gKeyHeard[i].load() != before[i];
		const bool endedByKey =
		    !stopped && status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == kKeys[i];
		if ((heard && !is_function(prior[i])) || (endedByKey && !heard))
			raise(kKeys[i]);
	}
	if (stopped)
		return be_standin::stop_signal();
	if (status == -1)
		errno = failure;
	return status;
}
