// The Win32 platform layer on its own, run under Wine by the Wine tests (there
// is no GoogleTest for this toolchain). It works in the folder given as its
// first argument and writes one line per failed check, then a summary line,
// to the report file given as its second; the exit code is the failure count.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace {

// Gathers one line per failed check; wmain appends the summary and writes it to the report file
// only after every check group has run.
std::string report;
// Counts feed the summary line; failed also becomes the process exit code.
int passed = 0;
int failed = 0;

// Records a pass silently, or a failure with the source text of the condition and its line number.
void check(bool condition, const char* what, int line) {
  if (condition) {
    ++passed;
    return;
  }
  ++failed;
  report += "line " + std::to_string(line) + ": " + what + "\n";
}
// Stringizes the condition and passes __LINE__, so each report line names the check that failed.
#define CHECK(condition) check((condition), #condition, __LINE__)

// Joins the high and low 32-bit halves into one 64-bit tick count, the same layout a FILETIME has,
// so it can be compared with kSampleFileTime.
uint64_t value(const platform::FileTime& time) { return (static_cast<uint64_t>(time.high) << 32) | time.low; }

// 2024-02-03 04:05:06 UTC as a Windows file time.
constexpr uint64_t kSampleFileTime = (1706933106ull + 11644473600ull) * 10000000ull;

// With length -1 the counts include the terminating NUL: "h\xC3\xA9" is h plus one two-byte
// sequence, so 2 units plus NUL gives 3.
void checkText() {
  char16_t wide[16] = {};
  CHECK(platform::multiByteToWide(platform::CodePage::Utf8, "h\xC3\xA9", -1, nullptr, 0) == 3);
  CHECK(platform::multiByteToWide(platform::CodePage::Utf8, "h\xC3\xA9", -1, wide, 16) == 3);
  CHECK(std::u16string(wide) == u"h\u00e9");
  // The invalid byte 0xFF becomes U+FFFD rather than failing: 'a', U+FFFD and NUL give 3.
  CHECK(platform::multiByteToWide(platform::CodePage::Utf8, "a\xFF", -1, wide, 16) == 3);
  CHECK(wide[1] == u'\xFFFD');
  // Seven units are needed and only three fit, so the conversion reports 0 instead of truncating.
  CHECK(platform::multiByteToWide(platform::CodePage::Utf8, "abcdef", -1, wide, 3) == 0);
  // Fourteen characters plus NUL give 15.
  CHECK(platform::multiByteToWide(platform::CodePage::Ansi, "downupdatefile", -1, wide, 16) == 15);
  CHECK(std::u16string(wide) == u"downupdatefile");

  char narrow[16] = {};
  // h takes one byte, é two, plus NUL: 4; a lone high surrogate likewise becomes the three
  // replacement bytes plus NUL.
  CHECK(platform::wideToMultiByte(platform::CodePage::Utf8, u"h\u00e9", -1, nullptr, 0) == 4);
  CHECK(platform::wideToMultiByte(platform::CodePage::Utf8, u"\xD800", -1, narrow, 16) == 4);
  CHECK(std::strcmp(narrow, "\xEF\xBF\xBD") == 0);
  CHECK(platform::toSystemPathForm(u"C:\\a\\b") == u"C:\\a\\b");
  // 0x95 opens a two-byte character in code page 932 only; UTF-8 has none.
  CHECK(platform::isLeadByte(platform::CodePage::Ansi, '\x95') == (GetACP() == 932));
  // Under the UTF-8 code page no byte counts as a lead byte, not even 0xC3.
  CHECK(!platform::isLeadByte(platform::CodePage::Ansi, 'a'));
  CHECK(!platform::isLeadByte(platform::CodePage::Utf8, '\xC3'));
}

// createFolder fails on a folder that exists and on one whose parent is missing, so it creates no
// intermediate folders.
void checkFilesAndFolders(const std::u16string& root) {
  const std::u16string folder = root + u"\\files";
  CHECK(platform::createFolder(folder.c_str()));
  CHECK(!platform::createFolder(folder.c_str()));
  CHECK(!platform::createFolder((root + u"\\missing\\child").c_str()));
  CHECK(platform::pathExists(folder.c_str()));

  const std::u16string path = folder + u"\\sample.txt";
  {
    // The block closes the file before it is reopened; setTimes gets only the last-write time,
    // read back below through Win32 directly.
    platform::File file = platform::File::createForWriting(path.c_str());
    CHECK(file.isOpen());
    uint32_t written = 0;
    CHECK(file.write("hello world", 11, written) && written == 11);
    CHECK(file.isDiskFile());
    // FileTime takes the low half first, then the high half.
    platform::FileTime time{static_cast<uint32_t>(kSampleFileTime), static_cast<uint32_t>(kSampleFileTime >> 32)};
    CHECK(file.setTimes(nullptr, nullptr, &time));
  }
  {
    platform::File file = platform::File::openForReading(path.c_str());
    CHECK(file.isOpen());
    char buffer[16] = {};
    uint32_t read = 0;
    // After reading 5 bytes the position is 5; seeking 0 from the end gives the size 11, and -5
    // from the end gives 6, where "world" starts.
    CHECK(file.read(buffer, 5, read) && read == 5 && std::memcmp(buffer, "hello", 5) == 0);
    uint64_t position = 0;
    CHECK(file.seek(0, platform::SeekOrigin::Current, &position) && position == 5);
    CHECK(file.seek(0, platform::SeekOrigin::End, &position) && position == 11);
    CHECK(file.seek(-5, platform::SeekOrigin::End, &position) && position == 6);
    CHECK(file.read(buffer, 16, read) && read == 5 && std::memcmp(buffer, "world", 5) == 0);
    // At end of file a read succeeds with 0 bytes, and a seek before the start fails.
    CHECK(file.read(buffer, 16, read) && read == 0);
    CHECK(!file.seek(-1, platform::SeekOrigin::Begin));
    // A moved-from File reports itself closed, so only the moved-to one owns the handle.
    platform::File moved = std::move(file);
    CHECK(!file.isOpen() && moved.isOpen());
  }
  CHECK(!platform::File::openForReading((folder + u"\\absent.txt").c_str()).isOpen());

  {
    // Bypasses the platform layer, so a wrong setTimes cannot be hidden by a matching wrong read.
    HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    FILETIME lastWrite{};
    CHECK(GetFileTime(handle, nullptr, nullptr, &lastWrite));
    CHECK(((static_cast<uint64_t>(lastWrite.dwHighDateTime) << 32) | lastWrite.dwLowDateTime) == kSampleFileTime);
    CloseHandle(handle);
  }

  CHECK(platform::createFolder((folder + u"\\sub").c_str()));
  {
    // The listing includes "." and the subfolder marked as a directory; once exhausted, next keeps
    // returning false.
    platform::FolderListing listing((folder + u"\\*.*").c_str());
    CHECK(listing.valid());
    platform::FolderEntry entry;
    bool sawFile = false, sawFolder = false, sawDot = false;
    while (listing.next(entry)) {
      if (entry.name == u"sample.txt") sawFile = (entry.attributes & platform::kAttributeDirectory) == 0;
      if (entry.name == u"sub") sawFolder = (entry.attributes & platform::kAttributeDirectory) != 0;
      if (entry.name == u".") sawDot = true;
    }
    CHECK(sawFile && sawFolder && sawDot);
    CHECK(!listing.next(entry));
  }
  CHECK(!platform::FolderListing((root + u"\\missing\\*.*").c_str()).valid());

  CHECK(platform::setCurrentFolder(folder.c_str()));
  char16_t current[512] = {};
  // Like GetCurrentDirectory: too small a buffer yields the size needed including NUL, a big
  // enough one the length without it.
  CHECK(platform::getCurrentFolder(current, 2) == folder.size() + 1);
  CHECK(platform::getCurrentFolder(current, 512) == folder.size());
  CHECK(std::u16string(current) == folder);
  // Leaves the test folder so later checks do not depend on it being current.
  CHECK(platform::setCurrentFolder(root.c_str()));

  // deleteFile refuses a folder.
  CHECK(!platform::deleteFile((folder + u"\\sub").c_str()));
  CHECK(platform::deleteFile(path.c_str()));
  CHECK(!platform::pathExists(path.c_str()));
}

// Paths for the shell: each list ends with a second NUL.
std::u16string list(const std::u16string& path) { return path + u'\0'; }

// Copying "tree\*" copies the contents of tree, not tree itself, into copy; list adds the second
// NUL after the one c_str already has.
void checkShellOperations(const std::u16string& root) {
  const std::u16string source = root + u"\\tree";
  CHECK(platform::createFolder(source.c_str()));
  CHECK(platform::createFolder((source + u"\\inner").c_str()));
  {
    platform::File file = platform::File::createForWriting((source + u"\\inner\\leaf.txt").c_str());
    uint32_t written = 0;
    CHECK(file.write("leaf", 4, written));
  }
  const std::u16string target = root + u"\\copy";
  CHECK(platform::createFolder(target.c_str()));
  // These flags suppress every dialog, so the operation runs unattended under Wine.
  const uint32_t copyFlags = platform::kShellSilent | platform::kShellNoConfirmation | platform::kShellNoConfirmMkdir |
                             platform::kShellNoErrorUi;
  CHECK(platform::shellFileOperation(platform::ShellOperation::Copy, list(source + u"\\*").c_str(),
                                     list(target).c_str(), copyFlags) == 0);
  CHECK(platform::pathExists((target + u"\\inner\\leaf.txt").c_str()));

  const std::u16string renamed = root + u"\\renamed";
  // Rename moves the whole folder; the old name is gone afterwards.
  CHECK(platform::shellFileOperation(platform::ShellOperation::Rename, list(target).c_str(), list(renamed).c_str(),
                                     platform::kShellNoConfirmation | platform::kShellNoConfirmMkdir) == 0);
  CHECK(!platform::pathExists(target.c_str()) && platform::pathExists((renamed + u"\\inner\\leaf.txt").c_str()));

  const uint32_t deleteFlags = platform::kShellNoConfirmation | platform::kShellNoErrorUi;
  // Delete takes no target list.
  CHECK(platform::shellFileOperation(platform::ShellOperation::Delete, list(renamed).c_str(), nullptr, deleteFlags) ==
        0);
  CHECK(!platform::pathExists(renamed.c_str()));
}

// A write failure shows up as a CHECK failure at this helper's line.
void writeText(const std::u16string& path, const char* text) {
  platform::File file = platform::File::createForWriting(path.c_str());
  uint32_t written = 0;
  CHECK(file.write(text, static_cast<uint32_t>(std::strlen(text)), written));
}

// Returns at most 64 bytes; the read result is ignored, so callers judge by the content returned.
std::string readText(const std::u16string& path) {
  platform::File file = platform::File::openForReading(path.c_str());
  char buffer[64] = {};
  uint32_t read = 0;
  file.read(buffer, sizeof buffer, read);
  return std::string(buffer, read);
}

// Opens for attributes only; failures are not checked and would yield 0.
uint64_t lastWrite(const std::u16string& path) {
  HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME time{};
  GetFileTime(handle, nullptr, nullptr, &time);
  CloseHandle(handle);
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Links the host made (see wine_platform_test.cpp): Wine shows one to a folder
// as a reparse point yet opens what it points to, so it is reached as a folder
// and never removed, nor is its target, an empty one included.
void checkHostLinks(const std::u16string& root) {
  // Each host link reads as a link, reaches a folder and is refused by deleteOwnFile.
  for (const char16_t* name : {u"\\links\\to folder", u"\\links\\to empty"}) {
    const std::u16string link = root + name;
    CHECK(platform::entryKind(link.c_str()) == platform::EntryKind::Link);
    CHECK(platform::reachedKind(link.c_str()) == platform::EntryKind::Folder);
    CHECK(!platform::deleteOwnFile(link.c_str()));
  }
  // The link targets survive, the empty one included.
  CHECK(platform::pathExists((root + u"\\links\\folder\\kept.txt").c_str()));
  CHECK(platform::pathExists((root + u"\\links\\empty").c_str()));
}

// The copy, replace and park steps follow the same names an update uses for a file in use and its
// parked original.
void checkEntriesAndReplacements(const std::u16string& root) {
  const std::u16string folder = root + u"\\replace";
  const std::u16string inUse = folder + u"\\in-use.txt";
  const std::u16string copy = folder + u"\\copy.tmp";
  const std::u16string parked = folder + u"\\parked.txt";
  CHECK(platform::createFolder(folder.c_str()));
  writeText(inUse, "in use");
  CHECK(platform::entryKind(folder.c_str()) == platform::EntryKind::Folder);
  CHECK(platform::entryKind(inUse.c_str()) == platform::EntryKind::File);
  CHECK(platform::entryKind(copy.c_str()) == platform::EntryKind::None);
  // A drive letter that names no drive tells nothing of what stands there.
  const DWORD drives = GetLogicalDrives();
  // Finds the first letter from D with no drive: bit index is letter minus 'A', so with C and D
  // present, bit 3 is set and bit 4 is clear, giving E.
  char16_t missing = u'D';
  while (missing < u'Z' && (drives & (1u << (missing - u'A'))) != 0) ++missing;
  // A nonexistent drive gives Unknown, not None, since nothing can be said about what stands
  // there.
  CHECK(platform::entryKind((std::u16string(1, missing) + u":\\x").c_str()) == platform::EntryKind::Unknown);
  CHECK(platform::reachedKind(folder.c_str()) == platform::EntryKind::Folder);
  CHECK(platform::reachedKind(inUse.c_str()) == platform::EntryKind::File);
  CHECK(platform::reachedKind(copy.c_str()) == platform::EntryKind::None);
  CHECK(platform::reachedKind((std::u16string(1, missing) + u":\\x").c_str()) == platform::EntryKind::Unknown);
  // The folder a path reaches, whatever its spelling.
  platform::FileIdentity spelled, respelled, ofFile;
  CHECK(platform::readReachedIdentity(folder.c_str(), spelled));
  // Different case and a trailing "\." still reach the same identity; a file's differs, and a
  // missing path gives none.
  CHECK(platform::readReachedIdentity((root + u"\\REPLACE\\.").c_str(), respelled));
  CHECK(platform::readReachedIdentity(inUse.c_str(), ofFile));
  CHECK(spelled == respelled && !(spelled == ofFile));
  CHECK(!platform::readReachedIdentity(copy.c_str(), ofFile));

  CHECK(platform::copyFile(inUse.c_str(), copy.c_str()));
  // Puts copy in place of in-use.txt and parks the original as parked.txt; both read "in use"
  // because copy came from it.
  CHECK(platform::replaceKeepingOriginal(inUse.c_str(), copy.c_str(), parked.c_str()));
  CHECK(!platform::pathExists(copy.c_str()) && readText(inUse) == "in use" && readText(parked) == "in use");
  writeText(copy, "another");
  // With parked.txt already present, the second call fails and leaves in-use.txt and copy.tmp as
  // they were.
  CHECK(!platform::replaceKeepingOriginal(inUse.c_str(), copy.c_str(), parked.c_str()));
  CHECK(readText(inUse) == "in use" && readText(copy) == "another");

  platform::FileStamp first, second;
  // Two stamps of an unchanged file compare equal; after copy.tmp is copied over it, they differ.
  CHECK(platform::readFileStamp(inUse.c_str(), first) && platform::readFileStamp(inUse.c_str(), second));
  CHECK(first == second);
  // A copy replaces a read-only file, as the rollback needs, and never loses a file copied onto itself.
  CHECK(SetFileAttributesW(reinterpret_cast<const wchar_t*>(inUse.c_str()), FILE_ATTRIBUTE_READONLY));
  // Copying a read-only file onto itself fails without emptying it.
  CHECK(!platform::copyFile(inUse.c_str(), inUse.c_str()) && readText(inUse) == "in use");
  CHECK(platform::copyFile(copy.c_str(), inUse.c_str()));
  CHECK(platform::readFileStamp(inUse.c_str(), second) && !(first == second));
  CHECK(!platform::readFileStamp((folder + u"\\none").c_str(), second));

  {
    // Gives parked.txt the sample time so matchTimesAndPermissions can be seen carrying it over to
    // copy.tmp.
    platform::File file = platform::File::openForReading(parked.c_str());
    platform::FileTime time{static_cast<uint32_t>(kSampleFileTime), static_cast<uint32_t>(kSampleFileTime >> 32)};
    CHECK(file.setTimes(nullptr, nullptr, &time));
  }
  CHECK(platform::matchTimesAndPermissions(parked.c_str(), copy.c_str()));
  CHECK(lastWrite(copy) == kSampleFileTime);
  CHECK(!platform::matchTimesAndPermissions((folder + u"\\none").c_str(), copy.c_str()));
  // Moves parked.txt back over in-use.txt, restoring "in use".
  CHECK(platform::moveIntoPlace(parked.c_str(), inUse.c_str()));
  CHECK(!platform::pathExists(parked.c_str()) && readText(inUse) == "in use");
  // removeFolder fails while the folder still has files.
  CHECK(!platform::removeFolder(folder.c_str()));
  CHECK(platform::deleteFile(inUse.c_str()) && platform::deleteFile(copy.c_str()));
  CHECK(platform::removeFolder(folder.c_str()));
  CHECK(!platform::pathExists(folder.c_str()));
}

// Thread entry: exit code 0 if the lock was taken, 1 if refused; it is released when the thread
// returns.
DWORD WINAPI lockFromAnotherThread(void* folder) {
  platform::RunLock lock(static_cast<const char16_t*>(folder));
  return lock.held() ? 0 : 1;
}

// 1 when another thread cannot take the folder's lock.
DWORD heldForAnotherThread(const std::u16string& folder) {
  // Waits up to 10 seconds; 2 stays the result if the thread could not start or did not finish,
  // keeping it apart from 0 and 1.
  HANDLE thread = CreateThread(nullptr, 0, lockFromAnotherThread, const_cast<char16_t*>(folder.c_str()), 0, nullptr);
  DWORD result = 2;
  if (thread != nullptr && WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0) GetExitCodeThread(thread, &result);
  if (thread != nullptr) CloseHandle(thread);
  return result;
}

void checkRunLock(const std::u16string& root) {
  {
    // While this thread holds root's lock another thread is refused it, yet can lock a different
    // folder; after the block releases it, the lock is free again.
    platform::RunLock lock(root.c_str());
    CHECK(lock.held());
    CHECK(heldForAnotherThread(root) == 1);
    CHECK(heldForAnotherThread(root + u"\\other") == 0);
  }
  CHECK(heldForAnotherThread(root) == 0);
}

// Ends every running program of that name, and waits for each to be gone.
bool endAll(const std::u16string& exeFile) {
  // Opens only processes whose executable name matches; true if at least one was terminated and
  // waited for.
  platform::ProcessSnapshot snapshot;
  platform::ProcessEntry entry;
  bool ended = false;
  for (bool more = snapshot.first(entry); more; more = snapshot.next(entry)) {
    HANDLE process =
        entry.exeFile == exeFile ? OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.processId) : nullptr;
    if (process == nullptr) continue;
    if (TerminateProcess(process, 1) && WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0) ended = true;
    CloseHandle(process);
  }
  return ended;
}

void checkProgramAndProcesses(const std::u16string& root) {
  char16_t path[512] = {};
  // 18 is the length of "platform_check.exe".
  const uint32_t length = platform::getModuleFilePath(path, 512);
  const std::u16string own(path, length);
  CHECK(length > 0 && own.size() > 18 && own.substr(own.size() - 18) == u"platform_check.exe");
  // With a 5-unit buffer the call returns 5, the buffer size, rather than the full length.
  CHECK(platform::getModuleFilePath(path, 5) == 5);

  char16_t roaming[512] = {};
  // A buffer exactly as long as the text leaves no room for NUL, so the call fails.
  CHECK(platform::getRoamingAppDataFolder(roaming, 512));
  const std::u16string roamingText(roaming);
  CHECK(roamingText.size() > 16 && roamingText.substr(roamingText.size() - 16) == u"\\AppData\\Roaming");
  CHECK(!platform::getRoamingAppDataFolder(roaming, static_cast<uint32_t>(roamingText.size())));

  platform::ProcessSnapshot snapshot;
  CHECK(snapshot.valid());
  platform::ProcessEntry entry;
  bool sawSelf = false;
  for (bool more = snapshot.first(entry); more; more = snapshot.next(entry)) {
    if (entry.exeFile == u"platform_check.exe" && entry.processId == GetCurrentProcessId()) sawSelf = true;
  }
  CHECK(sawSelf);

  // A process id expected to name no process must make termination fail.
  CHECK(!platform::terminateProcessById(0xFFFFFFF0u, 0));
  // A missing program is never started, and letRun on it fails.
  platform::HeldProgram missing(u"C:\\no such folder\\no such program.exe");
  CHECK(!missing.started() && !missing.letRun());
  // The probe writes a record where its environment says; one never let run writes none.
  const std::u16string probe = root + u"\\installer_probe.exe";
  // The probe reads these variables, so they are set before each HeldProgram starts; pause 0 makes
  // it write at once.
  SetEnvironmentVariableW(L"VELMI_PROBE_PAUSE_MS", L"0");
  SetEnvironmentVariableW(L"VELMI_PROBE_RECORD", reinterpret_cast<const wchar_t*>((root + u"\\held.txt").c_str()));
  { CHECK(platform::HeldProgram(probe.c_str()).started()); }
  // One ended from outside while held never ran, and letting it run says so.
  platform::HeldProgram endedWhileHeld(probe.c_str());
  // Terminated from outside while held, the probe never ran, and letRun reports false.
  CHECK(endedWhileHeld.started() && endAll(u"installer_probe.exe") && !endedWhileHeld.letRun());
  SetEnvironmentVariableW(L"VELMI_PROBE_RECORD", reinterpret_cast<const wchar_t*>((root + u"\\ran.txt").c_str()));
  platform::HeldProgram probeLetRun(probe.c_str());
  CHECK(probeLetRun.started() && probeLetRun.letRun());
  probeLetRun.waitForEnd();
  // The let-run probe wrote its record, while held.txt is absent because the first probe,
  // destroyed without letRun, never ran.
  CHECK(readText(root + u"\\ran.txt").rfind("folder=", 0) == 0);
  CHECK(!platform::pathExists((root + u"\\held.txt").c_str()));
}

// The DOS date and time pair and the split fields must both convert to kSampleFileTime; month 13
// is rejected.
void checkTimes() {
  platform::FileTime time;
  CHECK(platform::dosDateTimeToFileTime(0x5843, 0x20A3, time) && value(time) == kSampleFileTime);
  platform::SystemTime fields;
  fields.year = 2024;
  fields.month = 2;
  fields.day = 3;
  fields.hour = 4;
  fields.minute = 5;
  fields.second = 6;
  CHECK(platform::systemTimeToFileTime(fields, time) && value(time) == kSampleFileTime);
  fields.month = 13;
  CHECK(!platform::systemTimeToFileTime(fields, time));

  platform::SystemTime split;
  // The Unix seconds used in kSampleFileTime split back into the same fields, with milliseconds 0.
  CHECK(platform::utcSecondsToSystemTime(1706933106, split));
  CHECK(split.year == 2024 && split.month == 2 && split.day == 3 && split.hour == 4 && split.minute == 5 &&
        split.second == 6 && split.dayOfWeek == 6 && split.milliseconds == 0);
}

void checkMappings() {
  // Writing the first and last byte shows the whole 8192-byte page-file view is mapped and
  // writable.
  const platform::MappingHandle mapping = platform::createPageFileMapping(8192);
  CHECK(mapping != platform::kNoMapping);
  auto* view = static_cast<unsigned char*>(platform::mapWholeView(mapping, 8192));
  CHECK(view != nullptr);
  if (view) {
    view[0] = 1;
    view[8191] = 2;
    CHECK(view[0] == 1 && view[8191] == 2);
    CHECK(platform::unmapView(view, 8192));
  }
  CHECK(platform::closeMapping(mapping));
}

}  // namespace

// Returns 100 before any check when the folder or the report path is missing; checkHostLinks
// expects the links the host prepared under root.
int wmain(int argc, char16_t* argv[]) {
  if (argc < 3) return 100;
  const std::u16string root = argv[1];
  checkText();
  checkFilesAndFolders(root);
  checkShellOperations(root);
  checkEntriesAndReplacements(root);
  checkHostLinks(root);
  checkRunLock(root);
  checkProgramAndProcesses(root);
  checkTimes();
  checkMappings();

  report += std::to_string(passed) + " passed, " + std::to_string(failed) + " failed\n";
  // The report write is unchecked; the exit code alone still gives the failure count.
  platform::File out = platform::File::createForWriting(argv[2]);
  uint32_t written = 0;
  out.write(report.data(), static_cast<uint32_t>(report.size()), written);
  return failed;
}
