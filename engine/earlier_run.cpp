// Before its own steps, a run finishes or clears what an earlier patch run
// left, as the restore marker tells.
#include "engine/auto_install_patch_rollback.h"
#include "engine/auto_update_base.h"
#include "engine/installations.h"
#include "engine/paths.h"
#include "engine/restore_marker.h"
#include "engine/version_record.h"
#include "engine/work_folders.h"
#include "engine/work_names.h"
#include "platform/platform.h"

bool CAutoUpdateBase::settleEarlierRun() {
  // What stands under the updater's stand-in names is its own, and only ever deleted.
  CRestoreMarker::removeLeftovers();
  removeFoldersBeingDeleted();
  CRestoreMarker marker;
  switch (marker.earlierRunLeaves()) {
    case EarlierRun::Nothing:
      return true;
    case EarlierRun::Restore:
      return finishInterruptedPatch(marker);
    case EarlierRun::RecordSuccess:
      return recordConfirmedPatch(marker);
    case EarlierRun::Unfinishable:
      // No run could ever finish it; the next patch run clears the work folders.
      return marker.forget();
    case EarlierRun::Orphaned:
      // The marker goes first: one that stands always speaks for a whole backup.
      return marker.forget() && removeBackupAndExtraction();
    case EarlierRun::Wait:
      break;
  }
  // Its own next run finishes it; this one must not put that backup here.
  return false;
}

bool CAutoUpdateBase::finishInterruptedPatch(CRestoreMarker& marker) {
  char16_t backup[kPathBufferLength] = {};
  char16_t extract[kPathBufferLength] = {};
  char16_t install[kPathBufferLength] = {};
  if (!appendClientDataPath(backup, kBackupFolderName) || !appendClientDataPath(extract, kExtractFolderName) ||
      !appendModuleFolderPath(install, u"")) {
    return false;
  }
  // The marker is placed only once the backup is whole; a backup that is gone
  // since has nothing left to put back. One that cannot be told about waits.
  const platform::EntryKind backupKind = platform::entryKind(backup);
  if (backupKind == platform::EntryKind::Unknown) return false;
  if (backupKind != platform::EntryKind::Folder) return marker.restoreFinished();

  // The client ends and an interrupted parking's leftovers go; then the files
  // in use stand as copies that the restore may replace.
  CAutoUpdateBase::prepareUpdate();
  moveLockedFilesAside();
  const bool whole = installationStands() && rollBackPatch(extract, backup, install);
  restoreLockedFiles();
  if (!whole || !marker.restoreFinished()) return false;
  // Put back, the backup is needed no more; what a failed delete leaves of it,
  // without a marker, the next patch run clears.
  removeBackupAndExtraction();
  return true;
}

bool CAutoUpdateBase::recordConfirmedPatch(CRestoreMarker& marker) {
  // The client may hold the database: it ends first, as before a restore.
  CAutoUpdateBase::prepareUpdate();
  // The backup is no longer needed, and the record may need its room. The
  // record is tried once: a success that cannot be recorded is, from here on,
  // what any unrecorded outcome is.
  removeBackupAndExtraction();
  recordVersionOutcome(true);
  return marker.recordRetried();
}
