/*
 * Deletes the updater's work folders under the client data folder by first renaming each to its
 * name plus kDeletingSuffix, so an interrupted deletion leaves only a leftover that a later run
 * clears.
 */
#include "engine/work_folders.h"

#include <string>

#include "engine/folder_entries.h"
#include "engine/own_files.h"
#include "engine/paths.h"
#include "engine/tree_operations.h"
#include "engine/work_names.h"
#include "platform/platform.h"

namespace {

using platform::EntryKind;

bool removeClientDataFolder(const std::u16string& name) {
  char16_t path[kPathBufferLength] = {};
  return appendClientDataPath(path, name.c_str()) && removeOwnEntry(path);
}

}  // namespace

bool removeAsOneStep(const char16_t* folder) {
  // Dropping the ending separator lets the suffix join the folder's own name, giving
  // "...\decpressupdatefile.delete".
  const std::u16string path = withoutEndingSeparator(folder);
  char16_t from[kPathBufferLength] = {};
  char16_t deleting[kPathBufferLength] = {};
  if (!toShellBuffer(path, from) || !toShellBuffer(path + kDeletingSuffix, deleting)) return false;
  // Unknown may hide something, so nothing is deleted.
  const EntryKind kind = platform::entryKind(from);
  if (kind == EntryKind::Unknown) return false;
  // Only a real folder is renamed: Wine moves what a host's link points to.
  if (kind != EntryKind::Folder) return removeOwnEntry(from) && removeOwnEntry(deleting);
  // A leftover under the deleting name goes first so that the rename finds it free.
  if (!(removeOwnEntry(deleting) && renamePath(from, deleting))) return false;
  return removeOwnEntry(deleting);
}

void removeFoldersBeingDeleted() {
  char16_t patchFolderName[kAnsiNameLength] = {};
  // When the ANSI name cannot be converted, only that leftover is skipped.
  if (narrowToWide(kPatchFolderName, patchFolderName, kAnsiNameLength)) {
    removeClientDataFolder(std::u16string(patchFolderName) + kDeletingSuffix);
  }
  removeClientDataFolder(std::u16string(kExtractFolderName) + kDeletingSuffix);
}

bool removeBackupAndExtraction() {
  // The backup goes first and unconditionally, so the extraction folder is tried even when the
  // backup stays.
  const bool backupGone = removeClientDataFolder(kBackupFolderName);
  return removeClientDataFolder(kExtractFolderName) && backupGone;
}
