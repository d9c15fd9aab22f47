// The restore marker: the file in the client data folder whose presence says
// what a patch run that died left to finish, and for which installation. This
// class alone places it, reads it for decisions, changes it and removes it;
// the others name the event.
//
// It says one of two things:
// - Restore (R): placed just before the copy over the installation, once the
//   backup is whole; until it goes, the installation may be half patched and
//   the backup must go back.
// - Confirmed (C): the copy over the installation was whole; only the success
//   is left to record, and the backup is no longer needed.
// It names the updater it belongs to, because two installations of the client
// may share one client data folder.
//
//   state \ event | copy starts | copy whole  | outcome recorded | restore finished | installer about to run |
//   installer did not run none          | place R     | -           | -                | -                | installer
//   runs         | put back what went R             | -           | R -> C      | -                | remove           |
//   remove (*)             | - C             | -           | -           | remove           | -                | remove
//   (*)             | - unreadable    | -           | -           | -                | -                | installer
//   waits        | - corrupt       | place R     | -           | -                | -                | installer runs
//   | -
// (*) this installation's, and for R only while the installation stands; the
// installer waits where it cannot go. Another installation's, or one whose
// owner cannot be told, stays, and the installer runs.
// Before its own steps a run settles what an earlier one left
// (earlierRunLeaves). A corrupt marker, or one of a gone installation, is
// dropped. A C whose record was tried once more is removed whatever came of it.
//
// Every change of meaning is one step: a whole file of the updater's own
// renamed over the name, or the entry's removal, whose own stand-in file holds
// the marker's own bytes until it goes. A run killed at any point leaves the
// meaning before or after, never a third.
#pragma once

#include <optional>
#include <string>

// Unreadable: it could not be read (an I/O or permission error), so nothing
// about it can be told. Corrupt: what it holds no build writes (not a plain
// file, an odd or too large byte count, an unknown state, an updater path
// without a folder), so no run could ever finish it.
enum class MarkerState { None, Restore, Confirmed, Unreadable, Corrupt };

// What an earlier patch run left for this run to do before its own steps.
enum class EarlierRun {
  Nothing,        // no marker stands
  Restore,        // this installation's copy died: put the backup back
  RecordSuccess,  // this installation's copy was whole: record the success
  Unfinishable,   // a marker that no run can finish: drop it
  Orphaned,       // a gone installation's: nothing is left to put back where it came from
  Wait,           // another installation's, or nothing can be told: leave all alone
};

// What a full install may do about the marker before its installer runs.
enum class HandOver {
  InstallerRuns,   // no marker of this installation stood
  MarkerRemoved,   // this installation's marker went; installerDidNotRun puts it back
  InstallerWaits,  // it could not go, or may be this installation's
};

class CRestoreMarker {
 public:
  // Reads what stands under the marker's name now.
  CRestoreMarker();

  MarkerState state() const { return state_; }
  const std::u16string& updaterPath() const { return updaterPath_; }
  // The backup may still have to go back: the marker says so, or cannot be read.
  bool backupStillNeeded() const { return state_ == MarkerState::Restore || state_ == MarkerState::Unreadable; }
  EarlierRun earlierRunLeaves() const;

  // The events. Each returns true when the marker says afterwards what the
  // event asks of it (see the table).
  bool copyStarts();
  // R -> C; where C cannot be written, the marker goes: nothing is left to put back.
  bool copyWhole();
  bool outcomeRecorded(bool recorded);
  bool recordRetried();
  bool restoreFinished();
  bool forget();
  HandOver installerAboutToRun();
  bool installerDidNotRun();

  // Removes what runs that died placing or removing the marker left under
  // the stand-in names beside it.
  static void removeLeftovers();

 private:
  bool place(const std::string& bytes);
  bool remove();

  MarkerState state_ = MarkerState::None;
  // The full path of the updater that placed it. Empty in a marker of an older
  // build, which named nobody: such a marker is the running installation's.
  std::u16string updaterPath_;
  // What it holds, and what an installer that did not run has put back.
  std::string bytes_;
  std::optional<std::string> handedOver_;
};
