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
// clang-format off
//   event \ state           | none               | R                  | C            | unreadable      | corrupt
//   an earlier run left it  | -                  | restore (*)        | record (*)   | wait            | drop
//   copy starts             | place R            | -                  | -            | -               | place R
//   copy whole              | -                  | R -> C, else remove| -            | -               | -
//   outcome recorded        | -                  | -                  | remove       | -               | -
//   record tried once more  | -                  | -                  | remove       | -               | -
//   restore finished        | -                  | remove             | -            | -               | -
//   installer about to run  | installer runs     | remove (*)         | remove (*)   | installer waits | installer runs
//   installer did not run   | put back what went | -                  | -            | -               | -
// clang-format on
// (*) this installation's; for R only while the installation stands, else the
// installer waits. Another installation's, or one whose owner cannot be told,
// stays: an earlier run's is waited for, and the installer runs beside it. A
// gone installation's is dropped with its backup. An unrecorded success keeps
// its C for one more try.
//
// Every change of meaning is one step: a whole file of the updater's own
// renamed over the name, or the entry's removal, whose own stand-in file holds
// the marker's own bytes until it goes. A run killed at any point leaves the
// meaning before or after, never a third.
#pragma once

#include <optional>
#include <string>

#include "engine/installations.h"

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
  // Whose it is; an older build's, which names nobody, is this installation's.
  MarkerOwner owner() const;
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
