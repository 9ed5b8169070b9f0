// Threads of the kernel kit over POSIX threads: ids, suspended creation, waiting for the end.
//
// Every thread runs detached, so the system reclaims it when it ends whether or not anybody
// waits for it; what stays is its record (id, name, exit value) for a wait that comes late,
// dropped by the first wait that collects it.
#include <OS.h>

#include <StandInState.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>

namespace
{

struct ThreadRecord {
	thread_id id = 0;
	std::string name;
	thread_func function = NULL;
	void *data = NULL;
	bool started = false;
	bool ended = false;
	status_t exitValue = B_OK;
};

struct ThreadTable {
	std::mutex lock;
	std::condition_variable changed;
	std::map<thread_id, std::shared_ptr<ThreadRecord>> threads;
	thread_id nextId = 1;
	int live = 0;
};

ThreadTable &table()
{
	static ThreadTable *instance = new ThreadTable; // never destroyed: threads may outlive statics
	return *instance;
}

thread_local thread_id tCurrentId = 0;

void *thread_entry(void *argument)
{
	std::shared_ptr<ThreadRecord> record = *static_cast<std::shared_ptr<ThreadRecord> *>(argument);
	delete static_cast<std::shared_ptr<ThreadRecord> *>(argument);
	tCurrentId = record->id;
	status_t result = record->function(record->data);
	ThreadTable &t = table();
	std::lock_guard<std::mutex> guard(t.lock);
	record->exitValue = result;
	record->ended = true;
	t.live--;
	t.changed.notify_all();
	return NULL;
}

} // namespace

extern "C" thread_id spawn_thread(thread_func function, const char *name, int32 priority,
                                  void *data)
{
	(void)priority;
	if (function == NULL)
		return B_BAD_VALUE;
	ThreadTable &t = table();
	std::lock_guard<std::mutex> guard(t.lock);
	auto record = std::make_shared<ThreadRecord>();
	record->id = t.nextId++;
	record->name = name != NULL ? name : "";
	record->function = function;
	record->data = data;
	t.threads[record->id] = record;
	return record->id;
}

extern "C" status_t resume_thread(thread_id thread)
{
	ThreadTable &t = table();
	std::lock_guard<std::mutex> guard(t.lock);
	auto found = t.threads.find(thread);
	if (found == t.threads.end())
		return B_BAD_THREAD_ID;
	std::shared_ptr<ThreadRecord> record = found->second;
	if (record->started)
		return B_BAD_THREAD_STATE;
	auto *argument = new std::shared_ptr<ThreadRecord>(record);
	pthread_attr_t attributes;
	bool created = pthread_attr_init(&attributes) == 0;
	if (created) {
		pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
		pthread_t handle;
		created = pthread_create(&handle, &attributes, thread_entry, argument) == 0;
		pthread_attr_destroy(&attributes);
	}
	if (!created) {
		delete argument;
		return B_NO_MORE_THREADS;
	}
	record->started = true;
	t.live++;
	return B_OK;
}

extern "C" status_t wait_for_thread(thread_id thread, status_t *exitValue)
{
	ThreadTable &t = table();
	std::shared_ptr<ThreadRecord> record;
	{
		std::unique_lock<std::mutex> guard(t.lock);
		auto found = t.threads.find(thread);
		if (found == t.threads.end())
			return B_BAD_THREAD_ID;
		record = found->second;
		if (record->id == tCurrentId)
			return B_BAD_THREAD_ID;
		if (!record->started) {
			// Waiting for a suspended thread starts it, as the platform does.
			guard.unlock();
			status_t started = resume_thread(thread);
			if (started != B_OK)
				return started;
			guard.lock();
		}
		t.changed.wait(guard, [&] { return record->ended; });
		t.threads.erase(thread);
	}
	if (exitValue != NULL)
		*exitValue = record->exitValue;
	return B_OK;
}

extern "C" thread_id find_thread(const char *name)
{
	// The calling thread's own id is its own to read: every lock of a window asks for it.
	if (name == NULL && tCurrentId != 0)
		return tCurrentId;
	ThreadTable &t = table();
	std::lock_guard<std::mutex> guard(t.lock);
	if (name == NULL) {
		if (tCurrentId == 0)
			tCurrentId = t.nextId++; // a thread the kit did not make gets an id on first ask
		return tCurrentId;
	}
	for (auto &entry : t.threads)
		if (entry.second->name == name && !entry.second->ended)
			return entry.first;
	return B_NAME_NOT_FOUND;
}

int be_standin::live_threads()
{
	ThreadTable &t = table();
	std::lock_guard<std::mutex> guard(t.lock);
	return t.live;
}
