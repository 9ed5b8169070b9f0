// The operations that tests of the system make throw or fail: each one answers to its name.
#include "StorageFixture.h"

#include <Application.h>
#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <FindDirectory.h>
#include <Message.h>
#include <Path.h>

#include <functional>
#include <stdexcept>

namespace
{

// One operation, run on the neighbours of populate(), and what it gives when a failure is
// planned (as a status; Contains gives 1 for true).
struct Operation : cases::Named {
	// Runs the operation named by the inherited name on the folder given as root and returns its
	// status. A case runs it up to four times on the same folder, so it must cope with what its
	// earlier runs left behind.
	std::function<status_t(const std::string &root)> call;
	status_t planned;
};

// The callers in the table ignore the status: a ref that could not be made shows up in the status
// of the operation itself.
status_t refTo(const std::string &path, entry_ref *ref)
{
	return get_ref_for_path(path.c_str(), ref);
}

// The name is the key under which be_testing counts the calls and plans failures, so it must match
// what the operation reports. The planned status must differ from that of a normal run.
const Operation kOperations[] = {
    {"BMessage::FindRef",
     [](const std::string &root) {
	     BMessage message;
	     entry_ref ref;
	     refTo(root + "/file", &ref);
	     message.AddRef("refs", &ref);
	     return message.FindRef("refs", 0, &ref);
     },
     B_NAME_NOT_FOUND},
    {"BMessage::GetInfo",
     [](const std::string &root) {
	     BMessage message;
	     entry_ref ref;
	     refTo(root + "/file", &ref);
	     message.AddRef("refs", &ref);
	     type_code type;
	     int32 count = -1;
	     status_t status = message.GetInfo("refs", &type, &count);
	     // A failure passes through only if the count was set to 0. A count left at -1 turns into
	     // B_ERROR, which matches neither expectation.
	     return status == B_OK || count == 0 ? status : B_ERROR;
     },
     B_NAME_NOT_FOUND},
    {"BDirectory::SetTo",
     [](const std::string &root) {
	     BDirectory dir;
	     status_t status = dir.SetTo((root + "/folder").c_str());
	     // The returned status and the one the object keeps must agree; a mismatch becomes B_ERROR
	     // and fails the case.
	     return status == dir.InitCheck() ? status : B_ERROR;
     },
     B_ENTRY_NOT_FOUND},
    {"BFile::SetTo",
     [](const std::string &root) {
	     entry_ref ref;
	     refTo(root + "/file", &ref);
	     BFile file;
	     return file.SetTo(&ref, B_READ_ONLY);
     },
     B_ENTRY_NOT_FOUND},
    {"BEntry::SetTo",
     [](const std::string &root) {
	     entry_ref ref;
	     refTo(root + "/file", &ref);
	     BEntry entry(&ref, false); // the constructor from a ref answers as SetTo
	     return entry.InitCheck();
     },
     B_ENTRY_NOT_FOUND},
    {"BEntry::GetPath",
     [](const std::string &root) {
	     BEntry entry((root + "/file").c_str());
	     BPath path;
	     return entry.GetPath(&path);
     },
     B_ENTRY_NOT_FOUND},
    {"BEntry::GetParent",
     [](const std::string &root) {
	     BEntry entry((root + "/file").c_str());
	     BEntry parent;
	     return entry.GetParent(&parent);
     },
     B_ENTRY_NOT_FOUND},
    {"BEntry::MoveTo",
     [](const std::string &root) {
	     BEntry entry((root + "/file").c_str());
	     BDirectory dir((root + "/folder").c_str());
	     return entry.MoveTo(&dir, nullptr, true);
     },
     B_PERMISSION_DENIED},
    {"BDirectory::Contains",
     [](const std::string &root) {
	     BDirectory dir(root.c_str());
	     // A normal run finds the file and gives 1, so the planned answer is 0, false.
	     return (status_t)dir.Contains("file");
     },
     0},
    {"BDirectory::CreateDirectory",
     [](const std::string &root) {
	     BDirectory dir(root.c_str());
	     BDirectory made;
	     return dir.CreateDirectory("new", &made);
     },
     B_PERMISSION_DENIED},
    {"BDirectory::GetEntry",
     [](const std::string &root) {
	     BDirectory dir(root.c_str());
	     BEntry entry;
	     status_t status = dir.GetEntry(&entry);
	     // As with BDirectory::SetTo, the entry must keep the same status that the call returned.
	     return status == entry.InitCheck() ? status : B_ERROR;
     },
     B_ENTRY_NOT_FOUND},
    {"find_directory",
     [](const std::string &) {
	     BPath path;
	     return find_directory(B_USER_ADDONS_DIRECTORY, &path, false);
     },
     B_ENTRY_NOT_FOUND},
    {"BApplication::GetAppInfo",
     [](const std::string &) {
	     BApplication app("application/x-vnd.test-planned");
	     app_info info;
	     return app.GetAppInfo(&info);
     },
     B_ENTRY_NOT_FOUND},
};

class PlannedFailure : public StorageTest, public ::testing::WithParamInterface<Operation>
{
protected:
	void SetUp() override
	{
		// The base comes first, since it makes the folder that populate() and root() rely on and
		// clears plans left by an earlier case.
		StorageTest::SetUp();
		populate();
		// Folders looked up below the user's home now fall inside the scratch folder instead of
		// the real home.
		setenv("HOME", root().c_str(), 1);
	}
};

TEST_P(PlannedFailure, AThrowComesOutOfTheNamedCallOnly)
{
	const Operation &op = GetParam();
	// This run also proves that the operation reports under its name, as the count taken next must
	// be above zero. Later runs are checked for throws only, because a run may change the folder:
	// once MoveTo has moved the file, the next run no longer finds it there.
	status_t normal = op.call(root());
	ASSERT_NE(normal, op.planned) << "the case must tell a planned failure from a normal run";
	int before = be_testing::calls(op.name);
	EXPECT_GT(before, 0) << "the operation reports its calls";

	// The 2 counts from this moment, not from the start of the case, so the first of the three
	// runs below passes and the second throws.
	be_testing::throwAt(op.name, 2);
	EXPECT_NO_THROW(op.call(root())) << "the first call after planning is untouched";
	EXPECT_THROW(op.call(root()), std::runtime_error);
	EXPECT_NO_THROW(op.call(root())) << "a plan is used once";
	// Three runs add exactly three calls: the one that throws is counted too, and each operation
	// calls its named function once per run.
	EXPECT_EQ(be_testing::calls(op.name), before + 3);
}

TEST_P(PlannedFailure, AFailureGivesTheOperationsCode)
{
	const Operation &op = GetParam();
	// Planned before any run, so the very first call fails while the folder is still as populate()
	// left it.
	be_testing::failAt(op.name, 1);
	EXPECT_EQ(op.call(root()), op.planned);
}

INSTANTIATE_TEST_SUITE_P(Table, PlannedFailure, ::testing::ValuesIn(kOperations),
                         cases::CaseName());

} // namespace
