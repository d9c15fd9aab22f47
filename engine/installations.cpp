#include "engine/installations.h"

#include "engine/ascii_text.h"
#include "engine/folder_entries.h"
#include "engine/paths.h"
#include "engine/work_names.h"
#include "platform/platform.h"

namespace {

using platform::EntryKind;

// One folder under two spellings (case, a link or junction) is still one.
bool sameFolder(const std::u16string& a, const std::u16string& b) {
  if (a == b) return true;
  platform::FileIdentity first;
  platform::FileIdentity second;
  return platform::readReachedIdentity(a.c_str(), first) && platform::readReachedIdentity(b.c_str(), second) &&
         first == second;
}

// Something stands there, nothing does, or that cannot be told.
enum class Presence { There, Gone, CannotTell };

Presence presenceOf(const std::u16string& path) {
  switch (platform::entryKind(path.c_str())) {
    case EntryKind::None:
      return Presence::Gone;
    case EntryKind::Unknown:
      return Presence::CannotTell;
    default:
      return Presence::There;
  }
}

// A folder is gone only below a folder that stands: "not found" below a link
// whose target is missing, or on a drive that is not there, says nothing of
// what stands there once that is back.
Presence presenceOfFolder(const std::u16string& folder) {
  std::u16string path = withoutEndingSeparator(folder.c_str());
  for (bool itself = true;; itself = false) {
    switch (platform::entryKind(path.c_str())) {
      case EntryKind::Unknown:
        return Presence::CannotTell;
      case EntryKind::Link:
        if (platform::reachedKind(path.c_str()) != EntryKind::Folder) return Presence::CannotTell;
        return itself ? Presence::There : Presence::Gone;
      case EntryKind::File:
      case EntryKind::Folder:
        return itself ? Presence::There : Presence::Gone;
      case EntryKind::None:
        break;
    }
    std::u16string drive;
    std::u16string parent;
    splitDriveAndFolder(path.c_str(), drive, parent);
    const std::u16string up = drive + withoutEndingSeparator(parent.c_str());
    if (up.size() >= path.size() || up.empty() || up == drive) {
      // Up to the drive: it stands, or nothing tells.
      return drive.empty() || platform::entryKind((drive + u"\\").c_str()) == EntryKind::Folder ? Presence::Gone
                                                                                                : Presence::CannotTell;
    }
    path = up;
  }
}

}  // namespace

MarkerOwner ownerOf(const std::u16string& updaterPath) {
  char16_t installFolder[kPathBufferLength] = {};
  const std::u16string markedFolder = driveAndFolderOf(updaterPath);
  if (markedFolder.empty() || !appendModuleFolderPath(installFolder, u"")) return MarkerOwner::Unknown;
  if (sameFolder(markedFolder, installFolder)) return MarkerOwner::ThisInstallation;
  const Presence folder = presenceOfFolder(markedFolder);
  if (folder != Presence::There) return folder == Presence::Gone ? MarkerOwner::GoneInstallation : MarkerOwner::Unknown;
  // While it runs, the updater there stands under its own name or its parked one.
  const Presence updater = presenceOf(updaterPath);
  const Presence parked = presenceOf(markedFolder + kParkedExecutableName);
  if (updater == Presence::There || parked == Presence::There) return MarkerOwner::AnotherInstallation;
  if (updater == Presence::CannotTell || parked == Presence::CannotTell) return MarkerOwner::Unknown;
  return MarkerOwner::GoneInstallation;
}

bool installationStands() {
  char16_t updater[kPathBufferLength] = {};
  char16_t parked[kPathBufferLength] = {};
  char16_t folder[kPathBufferLength] = {};
  if (!readOwnExecutablePath(updater) || !appendModuleFolderPath(parked, kParkedExecutableName) ||
      !appendModuleFolderPath(folder, u"")) {
    return false;
  }
  // The folder may itself be a junction or link: the user chose where the installation lives.
  return platform::reachedKind(folder) == EntryKind::Folder &&
         (platform::entryKind(updater) == EntryKind::File || platform::entryKind(parked) == EntryKind::File);
}
