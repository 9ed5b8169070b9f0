// BApplication: the one application object of a team, reachable as be_app while it lives.
#include <Application.h>

#include <StandInState.h>

#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>

BApplication *be_app = NULL;

struct be_app_private {
	std::mutex mutex;
	std::condition_variable quit;
	bool quitting = false;
	thread_id mainThread = -1;
};

namespace
{

// Guards be_app, so that two applications made at once cannot both take it.
std::mutex &app_lock()
{
	static std::mutex *instance = new std::mutex;
	return *instance;
}

const char kSignaturePrefix[] = "application/";

status_t check_signature(const char *signature)
{
	if (signature == NULL ||
	    strncasecmp(signature, kSignaturePrefix, strlen(kSignaturePrefix)) != 0)
		return B_BAD_VALUE;
	if (strlen(signature) >= B_MIME_TYPE_LENGTH)
		return B_BAD_VALUE;
	return B_OK;
}

} // namespace

BApplication::BApplication(const char *signature)
    : BLooper("application"), fInitStatus(B_NO_INIT), fSignature(NULL),
      fAppPrivate(new be_app_private)
{
	fAppPrivate->mainThread = find_thread(NULL);
	fInitStatus = check_signature(signature);
	if (fInitStatus == B_OK) {
		fSignature = strdup(signature);
		if (fSignature == NULL)
			fInitStatus = B_NO_MEMORY;
	}
	if (fInitStatus == B_OK) {
		// A team has one application: a second one is refused and leaves be_app alone.
		std::lock_guard<std::mutex> guard(app_lock());
		if (be_app != NULL)
			fInitStatus = B_ALREADY_RUNNING;
		else
			be_app = this;
	}
}

BApplication::~BApplication()
{
	// The loop must stop before this object's parts are gone, not only in BLooper's destructor.
	_EndLoopFromOutside();
	{
		std::lock_guard<std::mutex> guard(app_lock());
		if (be_app == this)
			be_app = NULL;
	}
	free(fSignature);
	delete fAppPrivate;
}

status_t BApplication::InitCheck() const
{
	return fInitStatus;
}

status_t BApplication::GetAppInfo(app_info *info) const
{
	if (be_standin::planned_failure("BApplication::GetAppInfo"))
		return B_ENTRY_NOT_FOUND;
	if (info == NULL)
		return B_BAD_VALUE;
	if (fInitStatus != B_OK)
		return fInitStatus;

	// /proc/self/exe names the executable, or its old name with " (deleted)" once it is gone;
	// only a path that leads to the running file itself is taken.
	std::string path(4096, '\0');
	ssize_t length = readlink("/proc/self/exe", &path[0], path.size());
	if (length < 0 || static_cast<size_t>(length) >= path.size())
		return B_ENTRY_NOT_FOUND;
	path.resize(length);
	struct stat running, named;
	if (stat("/proc/self/exe", &running) != 0 || lstat(path.c_str(), &named) != 0 ||
	    running.st_dev != named.st_dev || running.st_ino != named.st_ino)
		return B_ENTRY_NOT_FOUND;

	status_t status = get_ref_for_path(path.c_str(), &info->ref);
	if (status != B_OK)
		return status;
	info->thread = fAppPrivate->mainThread;
	info->team = getpid();
	info->port = -1;
	info->flags = 0;
	memset(info->signature, 0, sizeof(info->signature));
	strncpy(info->signature, fSignature, sizeof(info->signature) - 1);
	return B_OK;
}

thread_id BApplication::Run()
{
	if (fInitStatus != B_OK)
		return fInitStatus;
	// The loop handles messages on its own thread; the caller waits here until Quit, as the
	// application's Run returns only when the application is done.
	thread_id thread = BLooper::Run();
	if (thread < 0)
		return thread;
	{
		std::unique_lock<std::mutex> guard(fAppPrivate->mutex);
		fAppPrivate->quit.wait(guard, [this] { return fAppPrivate->quitting; });
		fAppPrivate->quitting = false;
	}
	_EndLoopFromOutside();
	return thread;
}

void BApplication::Quit()
{
	// Unlike a plain looper the application is not destroyed here: its maker deletes it.
	std::lock_guard<std::mutex> guard(fAppPrivate->mutex);
	fAppPrivate->quitting = true;
	fAppPrivate->quit.notify_all();
}
