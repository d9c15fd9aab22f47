#include "engine/own_files.h"

#include <vector>

#include "engine/ascii_text.h"
#include "engine/folder_entries.h"
#include "engine/tree_operations.h"
#include "engine/work_names.h"
#include "platform/platform.h"

namespace {

using platform::EntryKind;

// The stand-in names: the first, then it with ".1", ".2" and on without end,
// so that no set of entries under them leaves none free.
std::u16string standInName(unsigned number) {
  std::u16string name = kStandInName;
  if (number == 0) return name;
  std::u16string digits;
  for (; number > 0; number /= 10) digits.insert(digits.begin(), static_cast<char16_t>(u'0' + number % 10));
  return name + u'.' + digits;
}

bool isStandInName(const std::u16string& name) {
  const std::u16string first = kStandInName;
  if (name.compare(0, first.size(), first) != 0) return false;
  if (name.size() == first.size()) return true;
  if (name.size() < first.size() + 2 || name[first.size()] != u'.' || name[first.size() + 1] == u'0') return false;
  for (size_t i = first.size() + 1; i < name.size(); ++i) {
    if (name[i] < u'0' || name[i] > u'9') return false;
  }
  return true;
}

// Names that look free but take no file (a dangling host link under Wine, a
// folder that refuses new files) are passed; this many of them end the search.
constexpr int kRefusedNames = 16;
// However many entries stand under the names, the search ends.
constexpr unsigned kNamesTried = 100000;

// A new file of the updater's own holding bytes, under the first stand-in
// name in the folder that takes one; its path, or "" when none could be made whole.
std::u16string writeStandIn(const std::u16string& folder, const std::string& bytes, const std::u16string& target) {
  int refused = 0;
  for (unsigned number = 0; number < kNamesTried && refused < kRefusedNames; ++number) {
    const std::u16string path = folder + standInName(number);
    if (path == target) continue;
    const EntryKind kind = platform::entryKind(path.c_str());
    if (kind == EntryKind::Unknown) ++refused;
    if (kind != EntryKind::None) continue;
    platform::File file = platform::File::createNew(path.c_str());
    if (!file.isOpen()) {
      ++refused;
      continue;
    }
    uint32_t written = 0;
    const bool whole = bytes.empty() || (file.write(bytes.data(), static_cast<uint32_t>(bytes.size()), written) &&
                                         written == bytes.size());
    file.close();
    if (whole) return path;
    platform::deleteOwnFile(path.c_str());
    return {};
  }
  return {};
}

}  // namespace

bool replaceWithOwnFile(const char16_t* path, const std::string& bytes) {
  const std::u16string target = withoutEndingSeparator(path);
  const std::u16string standIn = writeStandIn(driveAndFolderOf(target), bytes, target);
  if (standIn.empty()) return false;
  if (platform::moveIntoPlace(standIn.c_str(), target.c_str())) return true;
  platform::deleteOwnFile(standIn.c_str());
  return false;
}

bool removeOwnEntry(const char16_t* path, const std::string& standInBytes) {
  const std::u16string text = withoutEndingSeparator(path);
  char16_t shellForm[kPathBufferLength] = {};
  switch (platform::entryKind(text.c_str())) {
    case EntryKind::None:
      return true;
    case EntryKind::Unknown:
      return false;
    case EntryKind::Link:
      // The link itself, a junction too: never what it points to.
      if (!platform::deleteOwnFile(text.c_str())) return false;
      break;
    case EntryKind::File:
      if (!replaceWithOwnFile(text.c_str(), standInBytes) || !platform::deleteOwnFile(text.c_str())) return false;
      break;
    case EntryKind::Folder:
      if (!toShellBuffer(text, shellForm) || !deletePath(shellForm)) return false;
      break;
  }
  return platform::entryKind(text.c_str()) == EntryKind::None;
}

void removeStandInLeftovers(const char16_t* folder) {
  const std::u16string path = asFolder(folder);
  std::vector<std::u16string> leftovers;
  forEachEntry(path, [&](const std::u16string& name) {
    if (isStandInName(name)) leftovers.push_back(name);
  });
  for (const std::u16string& name : leftovers) removeOwnEntry((path + name).c_str());
}
