// Single files and folders, the program's own path, the roaming folder and child programs.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/platform.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using namespace testing_support;

namespace {
// Converts a path to the UTF-16 form the platform calls take, going through its narrow string and
// widen.
std::u16string wide(const fs::path& path) { return widen(path.string()); }
}  // namespace

// Checks existence, single-level folder creation, that deleteFile works on files only, and the
// current folder round trip, including the case where the buffer is too small.
TEST(FilesAndFolders, ExistenceCreationDeletionAndCurrentFolder) {
  TempFolder temp;
  writeFile(temp / "file", "x");
  EXPECT_TRUE(platform::pathExists(wide(temp / "file").c_str()));
  EXPECT_TRUE(platform::pathExists(wide(temp.path()).c_str()));
  EXPECT_FALSE(platform::pathExists(wide(temp / "none").c_str()));
  // An empty path is expected to count as absent, not as the current folder.
  EXPECT_FALSE(platform::pathExists(u""));

  EXPECT_TRUE(platform::createFolder(wide(temp / "one").c_str()));
  EXPECT_FALSE(platform::createFolder(wide(temp / "one").c_str()));
  // createFolder makes one level only: "two" does not exist, so "two/three" fails rather than
  // creating both.
  EXPECT_FALSE(platform::createFolder(wide(temp / "two/three").c_str()));

  // deleteFile refuses a folder, and the next check shows the folder is still standing.
  EXPECT_FALSE(platform::deleteFile(wide(temp / "one").c_str()));
  EXPECT_TRUE(fs::is_directory(temp / "one"));
  EXPECT_TRUE(platform::deleteFile(wide(temp / "file").c_str()));
  // The file is already gone, so a second delete reports failure.
  EXPECT_FALSE(platform::deleteFile(wide(temp / "file").c_str()));

  // The path is built with a backslash, yet the current folder must read back in the forward-slash
  // form built below.
  ASSERT_TRUE(platform::setCurrentFolder((wide(temp.path()) + u"\\one").c_str()));
  EXPECT_FALSE(platform::setCurrentFolder(wide(temp / "none").c_str()));
  std::u16string expected = wide(temp / "one");
  char16_t small[4];
  // If the buffer is too small, the call returns the size needed including the terminator: for a
  // 20-character folder it returns 21, which can never equal a successful return.
  EXPECT_EQ(platform::getCurrentFolder(small, 4), expected.size() + 1);
  char16_t buffer[512];
  // With room to spare, the return is the length without the terminator.
  ASSERT_EQ(platform::getCurrentFolder(buffer, 512), expected.size());
  EXPECT_EQ(std::u16string(buffer), expected);
}

// Checks entry kinds read without following links, kinds reached through links, identities
// compared through a link, and that removeFolder handles only empty folders or links.
TEST(FilesAndFolders, EntryKindsWithoutFollowingLinksIdentitiesThroughThemAndFolderRemoval) {
  TempFolder temp;
  writeFile(temp / "file", "x");
  fs::create_directories(temp / "folder/inner");
  fs::create_directory_symlink("folder", temp / "link");
  EXPECT_EQ(platform::entryKind(wide(temp / "file").c_str()), platform::EntryKind::File);
  EXPECT_EQ(platform::entryKind(wide(temp / "folder").c_str()), platform::EntryKind::Folder);
  EXPECT_EQ(platform::entryKind(wide(temp / "link").c_str()), platform::EntryKind::Link);
  EXPECT_EQ(platform::entryKind(wide(temp / "none").c_str()), platform::EntryKind::None);
  // A path that continues below a regular file is expected to read as None, the same as a missing
  // path.
  EXPECT_EQ(platform::entryKind(wide(temp / "file/below").c_str()), platform::EntryKind::None);
  // Any error but "not found" leaves it open what stands there.
  EXPECT_EQ(platform::entryKind(wide(temp / std::string(300, 'n')).c_str()), platform::EntryKind::Unknown);
  // What a path reaches: through the link, to what it leads to.
  EXPECT_EQ(platform::reachedKind(wide(temp / "link").c_str()), platform::EntryKind::Folder);
  EXPECT_EQ(platform::reachedKind(wide(temp / "file").c_str()), platform::EntryKind::File);
  EXPECT_EQ(platform::reachedKind(wide(temp / "none").c_str()), platform::EntryKind::None);
  fs::create_directory_symlink("none", temp / "dangling");
  // A link whose target is missing reaches nothing, so it reads as None rather than Link.
  EXPECT_EQ(platform::reachedKind(wide(temp / "dangling").c_str()), platform::EntryKind::None);

  platform::FileIdentity folder, link, file;
  ASSERT_TRUE(platform::readReachedIdentity(wide(temp / "folder").c_str(), folder));
  ASSERT_TRUE(platform::readReachedIdentity(wide(temp / "link").c_str(), link));
  ASSERT_TRUE(platform::readReachedIdentity(wide(temp / "file").c_str(), file));
  // Reading the folder directly and reading it through the link must give equal identities.
  EXPECT_TRUE(folder == link);
  EXPECT_FALSE(folder == file);
  // A missing path gives no identity, and the call returns false.
  EXPECT_FALSE(platform::readReachedIdentity(wide(temp / "none").c_str(), file));

  EXPECT_FALSE(platform::removeFolder(wide(temp / "folder").c_str()));  // not empty
  EXPECT_FALSE(platform::removeFolder(wide(temp / "file").c_str()));
  // Removing the link succeeds, and the check below shows the folder it led to keeps its contents.
  EXPECT_TRUE(platform::removeFolder(wide(temp / "link").c_str()));
  EXPECT_TRUE(fs::exists(temp / "folder/inner"));
  EXPECT_TRUE(platform::removeFolder(wide(temp / "folder/inner").c_str()));
  EXPECT_FALSE(fs::exists(temp / "folder/inner"));
}

// Checks that copying replaces a planted link instead of writing through it, that a replacement
// parks the old file, that stamps change on any write, and the move back.
TEST(FilesAndFolders, CopiesAndReplacementsInPlaceAndTheirStamps) {
  TempFolder temp;
  writeFile(temp / "in-use", "in use");
  const std::u16string inUse = wide(temp / "in-use"), copy = wide(temp / "copy"), parked = wide(temp / "parked");
  platform::FileStamp original, stamp;
  ASSERT_TRUE(platform::readFileStamp(inUse.c_str(), original));
  // A link planted under the copy's name is replaced, never written through.
  writeFile(temp / "outside", "outside");
  fs::create_symlink(temp / "outside", temp / "copy");
  // The copy must take the place of the link at "copy"; the file the link pointed to stays
  // untouched.
  ASSERT_TRUE(platform::copyFile(inUse.c_str(), copy.c_str()));
  EXPECT_FALSE(fs::is_symlink(temp / "copy"));
  EXPECT_EQ(readFile(temp / "outside"), "outside");

  // The copy takes the name; the file that stood there is kept, unchanged, under the other.
  ASSERT_TRUE(platform::replaceKeepingOriginal(inUse.c_str(), copy.c_str(), parked.c_str()));
  EXPECT_FALSE(fs::exists(temp / "copy"));
  EXPECT_EQ(readFile(temp / "in-use"), "in use");
  ASSERT_TRUE(platform::readFileStamp(parked.c_str(), stamp));
  // The parked file keeps the index that in-use had before the replacement, so the original file
  // was renamed to "parked", not copied there.
  EXPECT_EQ(stamp.index, original.index);
  writeFile(temp / "copy", "another");
  // A replacement fails when the parking name is already taken.
  EXPECT_FALSE(platform::replaceKeepingOriginal(inUse.c_str(), copy.c_str(), parked.c_str()));  // parked is taken

  // A stamp stays while nothing writes the file, even the same bytes again.
  ASSERT_TRUE(platform::readFileStamp(inUse.c_str(), original));
  ASSERT_TRUE(platform::readFileStamp(inUse.c_str(), stamp));
  EXPECT_TRUE(original == stamp);
  // Writing the same bytes again still changes the stamp, so the stamp follows writes and not just
  // content.
  writeFile(temp / "in-use", "in use");
  ASSERT_TRUE(platform::readFileStamp(inUse.c_str(), stamp));
  EXPECT_FALSE(original == stamp);

  // moveIntoPlace moves "parked" over "in-use", so the parked name disappears.
  EXPECT_TRUE(platform::moveIntoPlace(parked.c_str(), inUse.c_str()));
  EXPECT_FALSE(fs::exists(temp / "parked"));
}

// One RunLock per folder: a second lock in the same process is refused, a different folder locks
// on its own, and the lock is freed when its holder is destroyed.
TEST(RunLock, OneHolderPerFolderUntilItLetsGo) {
  TempFolder temp;
  const std::u16string folder = wide(temp.path());
  {
    platform::RunLock first(folder.c_str());
    EXPECT_TRUE(first.held());
    platform::RunLock second(folder.c_str());
    EXPECT_FALSE(second.held());
    platform::RunLock other(wide(temp.path().parent_path()).c_str());
    EXPECT_TRUE(other.held());
  }
  platform::RunLock again(folder.c_str());
  EXPECT_TRUE(again.held());
  // Without a folder to lock, nothing tells whether another process holds it.
  platform::RunLock missing(wide(temp / "none").c_str());
  // A missing folder gives an unheld lock rather than one that counts as held.
  EXPECT_FALSE(missing.held());
  // The folder must be empty afterwards, so the lock leaves no file behind.
  EXPECT_TRUE(fs::is_empty(temp.path())) << "a lock leaves nothing behind";
}

TEST(ModulePath, IsTheResolvedPathOfTheRunningExecutable) {
  char16_t buffer[512] = {};
  uint32_t length = platform::getModuleFilePath(buffer, 512);
  ASSERT_GT(length, 0u);
  // The path is expected to match the canonical path of /proc/self/exe, with links resolved.
  EXPECT_EQ(fs::path(narrow(buffer)), fs::canonical("/proc/self/exe"));
  char16_t tiny[5];
  // With five slots, the path is cut to four characters plus a terminator, and the return equals
  // the buffer size, which marks the cut.
  EXPECT_EQ(platform::getModuleFilePath(tiny, 5), 5u);
  EXPECT_EQ(tiny[4], u'\0');
}

// The roaming folder is XDG_CONFIG_HOME with its trailing slash removed when that value is
// absolute, and HOME/.config when it is relative or unset.
TEST(RoamingFolder, PrefersAnAbsoluteXdgConfigHomeElseHomeConfig) {
  char16_t buffer[512];
  setenv("HOME", "/home/someone", 1);
  setenv("XDG_CONFIG_HOME", "/data/config/", 1);
  ASSERT_TRUE(platform::getRoamingAppDataFolder(buffer, 512));
  EXPECT_EQ(narrow(buffer), "/data/config");
  setenv("XDG_CONFIG_HOME", "/data/con\\fig", 1);
  // A backslash in XDG_CONFIG_HOME is an outright failure, not a fallback to HOME.
  EXPECT_FALSE(platform::getRoamingAppDataFolder(buffer, 512));
  setenv("XDG_CONFIG_HOME", "relative/config", 1);
  ASSERT_TRUE(platform::getRoamingAppDataFolder(buffer, 512));
  EXPECT_EQ(narrow(buffer), "/home/someone/.config");
  unsetenv("XDG_CONFIG_HOME");
  ASSERT_TRUE(platform::getRoamingAppDataFolder(buffer, 512));
  EXPECT_EQ(narrow(buffer), "/home/someone/.config");
  // "/home/someone/.config" is 21 characters, so a buffer of 10 fails instead of truncating.
  EXPECT_FALSE(platform::getRoamingAppDataFolder(buffer, 10));
  unsetenv("HOME");
  // Without HOME and without XDG_CONFIG_HOME, there is no folder to report.
  EXPECT_FALSE(platform::getRoamingAppDataFolder(buffer, 512));
}

TEST(ProcessSnapshot, ListsEveryProcessInAscendingIdWithItsExecutableName) {
  TempFolder temp;
  // The child is a copy of sleep named with a space and ".exe", so the snapshot must report the
  // whole file name unchanged.
  ChildProcess child(copyOfSleep(temp.path(), "Some Program.exe"), {"30"});
  platform::ProcessSnapshot snapshot;
  ASSERT_TRUE(snapshot.valid());
  platform::ProcessEntry entry;
  uint32_t previous = 0;
  bool sawSelf = false;
  bool sawChild = false;
  // first and next fill the entry and return false at the end; starting previous at 0 also
  // requires every id to be above zero.
  for (bool more = snapshot.first(entry); more; more = snapshot.next(entry)) {
    EXPECT_GT(entry.processId, previous);
    previous = entry.processId;
    if (entry.processId == static_cast<uint32_t>(getpid())) {
      sawSelf = true;
      // The entry for this process is expected to carry the file name of the resolved executable.
      EXPECT_EQ(narrow(entry.exeFile), fs::canonical("/proc/self/exe").filename().string());
    }
    if (entry.processId == static_cast<uint32_t>(child.pid())) {
      sawChild = true;
      EXPECT_EQ(entry.exeFile, u"Some Program.exe");
    }
  }
  EXPECT_TRUE(sawSelf);
  EXPECT_TRUE(sawChild);
}

TEST(TerminateProcess, KillsAtOnceAndRefusesProcessGroupIds) {
  TempFolder temp;
  ChildProcess child(copyOfSleep(temp.path(), "sleeper"), {"30"});
  // Ending the child must show up as SIGKILL, with no chance for the child to clean up.
  EXPECT_TRUE(platform::terminateProcessById(static_cast<uint32_t>(child.pid()), 0));
  EXPECT_TRUE(child.endsBySignal(SIGKILL, std::chrono::seconds(20)));
  // Id 0, and 0xFFFFFFFF, which is -1 as a pid_t, are ids that kill applies to a group or to every
  // process, so both must be refused.
  EXPECT_FALSE(platform::terminateProcessById(0, 0));
  EXPECT_FALSE(platform::terminateProcessById(0xFFFFFFFFu, 0));
}

// A HeldProgram starts the file but lets it run only after letRun; destroying it first means the
// program never runs.
TEST(HeldProgram, StartsTheFileWithNoArgumentsInTheCurrentFolderOnlyWhenLetRun) {
  TempFolder temp;
  fs::create_directories(temp / "work");
  auto record = temp / "record.txt";
  // The script sleeps before writing, so the record exists right after waitForEnd only if the wait
  // truly lasts until the end.
  writeFile(temp / "installer", "#!/bin/sh\nsleep 0.2\n{ pwd; echo $#; echo \"$0\"; } > '" + record.string() + "'\n");
  chmod((temp / "installer").c_str(), 0755);
  ASSERT_TRUE(platform::setCurrentFolder(wide(temp / "work").c_str()));
  const std::u16string installer = wide(temp.path()) + u"\\installer";
  {
    platform::HeldProgram neverLetRun(installer.c_str());
    EXPECT_TRUE(neverLetRun.started());
  }
  EXPECT_FALSE(fs::exists(record)) << "a held program ran without being let go";

  platform::HeldProgram held(installer.c_str());
  ASSERT_TRUE(held.started());
  EXPECT_TRUE(held.letRun());
  held.waitForEnd();
  // The file is there at once: the wait returned only after the program ended.
  EXPECT_EQ(readFile(record), (temp / "work").string() + "\n0\n" + (temp / "installer").string() + "\n");
  // A program that has already been let go cannot be let go again.
  EXPECT_FALSE(held.letRun());
}

// Covers data with the execute bit, a script without it, a missing path, a folder and an empty
// path; each of these must fail to start and cannot be let run.
TEST(HeldProgram, AFileThatCannotBeStartedIsAFailedLaunch) {
  TempFolder temp;
  writeFile(temp / "data.bin", "not a program");
  chmod((temp / "data.bin").c_str(), 0755);
  writeFile(temp / "not-executable", "#!/bin/sh\n");
  fs::create_directories(temp / "folder");
  for (const std::u16string& path : {wide(temp / "data.bin"), wide(temp / "not-executable"), wide(temp / "missing"),
                                     wide(temp / "folder"), std::u16string()}) {
    platform::HeldProgram held(path.c_str());
    EXPECT_FALSE(held.started());
    EXPECT_FALSE(held.letRun());
  }
  SCOPED_TRACE("a held program ended from outside does not run, and ends no caller with SIGPIPE");
  writeFile(temp / "installer", "#!/bin/sh\n");
  chmod((temp / "installer").c_str(), 0755);
  platform::HeldProgram gone(wide(temp / "installer").c_str());
  pid_t child = 0;
  // Reads the first child id of the calling thread, which is the held program since this thread
  // has started no other child here.
  std::ifstream("/proc/self/task/" + std::to_string(gettid()) + "/children") >> child;
  ASSERT_TRUE(gone.started() && child > 0);
  siginfo_t ended{};
  // WNOWAIT waits for the child's death but leaves it unreaped, so the HeldProgram still sees a
  // dead child when letRun is called.
  ASSERT_TRUE(kill(child, SIGKILL) == 0 && waitid(P_PID, child, &ended, WEXITED | WNOWAIT) == 0);
  EXPECT_FALSE(gone.letRun());
}

// A held program whose starter dies runs nothing: it leaves, as it would have
// had the starter ended it.
TEST(HeldProgram, EndsUnrunWhenItsStarterDies) {
  TempFolder temp;
  auto record = temp / "ran.txt";
  writeFile(temp / "installer", "#!/bin/sh\necho ran > '" + record.string() + "'\n");
  chmod((temp / "installer").c_str(), 0755);
  // The starter kills itself with SIGKILL only after a successful start, so SIGTERM as its end
  // signal would mean the start failed.
  ChildProcess starter([&] {
    platform::HeldProgram held(wide(temp / "installer").c_str());
    return kill(getpid(), held.started() ? SIGKILL : SIGTERM);
  });
  EXPECT_EQ(starter.wait().signal, SIGKILL);
  // The pause gives an orphaned program time to write the record if it were going to run.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(record));
}
