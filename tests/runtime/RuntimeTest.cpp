// One C++ runtime for the whole process: exceptions cross the stand-in's libraries, a module loaded
// on its own and the program by their types, with one set of exception globals and one new
// handler; a run loads no second runtime.
#include "Deliverables.h"
#include "Scratch.h"
#include "Thrower.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <system_error>
#include <thread>

namespace
{

// An exception type of the program's own.
struct ProgramError {
	int code;
};

void throwProgramError()
{
	throw ProgramError{42};
}

void throwLibraryError()
{
	thrower::throwLibraryError("from the library", 7);
}

// The module, loaded on its own as an add-on image is; closed with the test.
class Module
{
public:
	Module() : fHandle(dlopen(RUNTIME_MODULE, RTLD_NOW | RTLD_LOCAL)) {}
	~Module()
	{
		if (fHandle != nullptr)
			dlclose(fHandle);
	}
	Module(const Module &) = delete;
	Module &operator=(const Module &) = delete;

	template <typename Function> Function find(const char *name) const
	{
		return fHandle == nullptr ? nullptr : reinterpret_cast<Function>(dlsym(fHandle, name));
	}

private:
	void *fHandle;
};

} // namespace

TEST(CrossingExceptions, ThrownInALibraryAreCaughtByTheirTypes)
{
	try {
		thrower::throwRuntimeError("a standard type");
		ADD_FAILURE() << "nothing thrown";
	} catch (const std::runtime_error &error) {
		EXPECT_STREQ(error.what(), "a standard type");
	}
	try {
		throwLibraryError();
		ADD_FAILURE() << "nothing thrown";
	} catch (const thrower::LibraryError &error) {
		EXPECT_EQ(error.code, 7);
	}
	try {
		throwLibraryError();
		ADD_FAILURE() << "nothing thrown";
	} catch (const std::exception &error) {
		EXPECT_STREQ(error.what(), "from the library");
	}
}

TEST(CrossingExceptions, ThrownInAModuleLoadedOnItsOwnAreCaughtByTheirTypes)
{
	const Module module;
	const auto library = module.find<void (*)(int)>("moduleThrowsLibraryError");
	const auto system = module.find<void (*)()>("moduleThrowsSystemError");
	ASSERT_NE(library, nullptr) << dlerror();
	ASSERT_NE(system, nullptr) << dlerror();
	try {
		library(9);
		ADD_FAILURE() << "nothing thrown";
	} catch (const thrower::LibraryError &error) {
		EXPECT_EQ(error.code, 9);
	}
	try {
		system();
		ADD_FAILURE() << "nothing thrown";
	} catch (const std::system_error &error) {
		EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
	}
}

// The library's runtime counts the program's exception as it unwinds the library's frames, and
// throws the very exception on when it has caught it.
TEST(CrossingExceptions, ThrownByTheProgramPassThroughALibrary)
{
	thrower::uncaughtSeen = -1;
	try {
		thrower::callThrough(throwProgramError);
		ADD_FAILURE() << "nothing thrown";
	} catch (const ProgramError &error) {
		EXPECT_EQ(error.code, 42);
	}
	EXPECT_EQ(thrower::uncaughtSeen, 1);

	EXPECT_THROW(thrower::catchAndRethrow(throwLibraryError), thrower::LibraryError);
	try {
		thrower::catchAndRethrow([] { throw std::out_of_range("the program's"); });
		ADD_FAILURE() << "nothing thrown";
	} catch (const std::out_of_range &error) {
		EXPECT_STREQ(error.what(), "the program's");
	}
	EXPECT_EQ(std::uncaught_exceptions(), 0);
}

TEST(CrossingExceptions, ExceptionPointersCrossBothWays)
{
	const std::exception_ptr fromProgram = thrower::capture(throwProgramError);
	ASSERT_TRUE(fromProgram);
	try {
		std::rethrow_exception(fromProgram);
	} catch (const ProgramError &error) {
		EXPECT_EQ(error.code, 42);
	}

	std::exception_ptr fromLibrary;
	try {
		throwLibraryError();
	} catch (...) {
		fromLibrary = std::current_exception();
	}
	EXPECT_THROW(thrower::rethrow(fromLibrary), thrower::LibraryError);
}

// As the host runs process_refs: on a thread of its own, whose exception the program takes over.
TEST(CrossingExceptions, ThrownOnAnotherThreadAreHandedToTheProgram)
{
	std::exception_ptr handed;
	int seen = -1;
	std::thread worker([&] {
		handed = thrower::capture(throwLibraryError);
		thrower::uncaughtSeen = -1;
		try {
			thrower::callThrough(throwProgramError);
		} catch (const ProgramError &) {
			seen = thrower::uncaughtSeen;
		}
	});
	worker.join();
	EXPECT_EQ(seen, 1);
	ASSERT_TRUE(handed);
	try {
		std::rethrow_exception(handed);
	} catch (const thrower::LibraryError &error) {
		EXPECT_EQ(error.code, 7);
	}
}

namespace
{

void noMemory()
{
	throw std::bad_alloc();
}

} // namespace

// Two runtimes would each keep their own: the library would see no handler and another type_info.
TEST(CrossingExceptions, TheLibraryAndTheProgramShareTheRuntimesState)
{
	const std::new_handler before = std::set_new_handler(noMemory);
	EXPECT_EQ(thrower::newHandler(), noMemory);
	std::set_new_handler(before);
	EXPECT_EQ(&thrower::runtimeErrorType(), &typeid(std::runtime_error));
}

// The program's start loads no second C++ runtime beside the stand-in's, nor Expat, which only
// reading Thunar's file needs.
TEST(CrossingExceptions, ARunLoadsNoOtherRuntime)
{
	for (const deliverables::Deliverable &deliverable : deliverables::all()) {
		SCOPED_TRACE(deliverable.name);
		const scratch::Folder folder;
		scratch::writeFile(folder / "notes", "notes\n");
		std::string output;
		const int status = scratch::runProgram(
		    {TRACKER_HOST, "--display", "none", deliverable.image, folder.path(), "notes"},
		    {"LD_DEBUG=files"}, &output);
		EXPECT_EQ(status, 0) << output;
		EXPECT_TRUE(scratch::exists(folder / ("notes" + deliverable.suffix))) << output;
		EXPECT_NE(output.find(std::string("file=") + deliverable.image), std::string::npos)
		    << output;
		EXPECT_EQ(output.find("file=libexpat"), std::string::npos) << output;
		if (BE_STATIC_RUNTIME) {
			EXPECT_EQ(output.find("file=libstdc++"), std::string::npos) << output;
		}
	}
}

// libroot binds the runtime's data inside itself: a program that reached it through a copy
// relocation into its own image would use a copy that libroot never touches (a stream left
// unmade, a state of two). So no program of the build, nor this one, holds a copy relocation.
TEST(CrossingExceptions, NoProgramCopiesTheRuntimesData)
{
	if (!BE_STATIC_RUNTIME)
		GTEST_SKIP() << "the build uses the shared runtime";
	std::vector<std::string> programs = {TRACKER_HOST, RUNTIME_TEST};
	for (const deliverables::Deliverable &deliverable : deliverables::all())
		programs.push_back(deliverable.image);
	for (const std::string &program : programs) {
		SCOPED_TRACE(program);
		std::string relocations;
		ASSERT_EQ(scratch::runProgram({READELF, "-rW", program}, {}, &relocations), 0)
		    << relocations;
		EXPECT_NE(relocations.find("R_X86_64"), std::string::npos) << relocations;
		EXPECT_EQ(relocations.find("_COPY"), std::string::npos) << relocations;
	}
}
