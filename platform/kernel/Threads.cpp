// Threads of the kernel kit over POSIX threads: ids, suspended creation, waiting for the end.
#include <OS.h>

#include <PlatformTesting.h>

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
	thread_func function = nullptr;
	void *data = nullptr;
	pthread_t handle{};
	bool started = false;
	bool ended = false;
	bool joined = false;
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

void *threadEntry(void *argument)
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
	return nullptr;
}

} // namespace

extern "C" thread_id spawn_thread(thread_func function, const char *name, int32 priority,
                                  void *data)
{
	(void)priority;
	if (function == nullptr)
		return B_BAD_VALUE;
	ThreadTable &t = table();
	std::lock_guard<std::mutex> guard(t.lock);
	auto record = std::make_shared<ThreadRecord>();
	record->id = t.nextId++;
	record->name = name != nullptr ? name : "";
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
	if (pthread_create(&record->handle, nullptr, threadEntry, argument) != 0) {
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
		if (record->joined) {
			if (exitValue != nullptr)
				*exitValue = record->exitValue;
			return B_OK;
		}
		record->joined = true;
	}
	pthread_join(record->handle, nullptr);
	{
		std::lock_guard<std::mutex> guard(t.lock);
		t.threads.erase(thread);
	}
	if (exitValue != nullptr)
		*exitValue = record->exitValue;
	return B_OK;
}

extern "C" thread_id find_thread(const char *name)
{
	ThreadTable &t = table();
	std::lock_guard<std::mutex> guard(t.lock);
	if (name == nullptr) {
		if (tCurrentId == 0)
			tCurrentId = t.nextId++; // a thread the kit did not make gets an id on first ask
		return tCurrentId;
	}
	for (auto &entry : t.threads)
		if (entry.second->name == name && !entry.second->ended)
			return entry.first;
	return B_NAME_NOT_FOUND;
}

int be_testing::liveThreads()
{
	ThreadTable &t = table();
	std::lock_guard<std::mutex> guard(t.lock);
	return t.live;
}
