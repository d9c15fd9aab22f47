// The marker's bytes: one unit for the state, then the updater's path, in
// UTF-16 little-endian bytes on every system.
#include "engine/restore_marker.h"

#include "engine/ascii_text.h"
#include "engine/installations.h"
#include "engine/own_files.h"
#include "engine/paths.h"
#include "engine/work_names.h"
#include "platform/platform.h"

namespace {

constexpr char16_t kRestoreUnit = u'R';
constexpr char16_t kConfirmedUnit = u'C';
// The state unit and a path of a full buffer, terminator excluded.
constexpr size_t kLongestContent = 2 * kPathBufferLength;

bool markerPath(char16_t (&path)[kPathBufferLength], const char16_t* name = kRestoreMarkerName) {
  return appendClientDataPath(path, name);
}

// Each UTF-16 unit becomes two bytes, low byte first, whatever the host's byte order: the state
// unit 'R' is written as 0x52 then 0x00.
std::string encode(const std::u16string& text) {
  std::string bytes;
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

std::u16string decode(const std::string& bytes) {
  std::u16string text;
  // The loop stops before an odd last byte, so that byte never reaches the text; stateOf rejects
  // odd counts before calling this.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
  }
  return text;
}

enum class ReadResult { Whole, TooLong, Failed };

ReadResult readWhole(const char16_t* path, std::string& bytes) {
  platform::File file = platform::File::openForReading(path);
  if (!file.isOpen()) return ReadResult::Failed;
  // One byte more than the largest marker, so that a file with any byte beyond kLongestContent is
  // seen as TooLong and is not read further.
  char buffer[kLongestContent + 1];
  for (;;) {
    uint32_t got = 0;
    if (!file.read(buffer, sizeof buffer, got)) return ReadResult::Failed;
    if (got == 0) return ReadResult::Whole;
    bytes.append(buffer, got);
    if (bytes.size() > kLongestContent) return ReadResult::TooLong;
  }
}

// A bare name, which splitDriveAndFolder gives no folder part, cannot be told apart from any
// installation's updater.
bool hasFolder(const std::u16string& path) {
  std::u16string drive;
  std::u16string folder;
  splitDriveAndFolder(path.c_str(), drive, folder);
  return !folder.empty();
}

MarkerState stateOf(const std::string& bytes, std::u16string& updaterPath) {
  updaterPath.clear();
  if (bytes.size() % 2 != 0) return MarkerState::Corrupt;
  const std::u16string content = decode(bytes);
  // An older build's marker held nothing.
  if (content.empty()) return MarkerState::Restore;
  // Everything after the state unit is the updater's path, possibly empty, which owner() then
  // treats as this installation's.
  updaterPath = content.substr(1);
  if (!updaterPath.empty() && !hasFolder(updaterPath)) return MarkerState::Corrupt;
  if (content[0] == kRestoreUnit) return MarkerState::Restore;
  if (content[0] == kConfirmedUnit) return MarkerState::Confirmed;
  return MarkerState::Corrupt;
}

// What this installation's marker holds in the state.
bool bytesFor(char16_t stateUnit, std::string& bytes) {
  char16_t updater[kPathBufferLength] = {};
  if (!readOwnExecutablePath(updater)) return false;
  bytes = encode(std::u16string(1, stateUnit) + updater);
  return true;
}

}  // namespace

CRestoreMarker::CRestoreMarker() {
  char16_t path[kPathBufferLength] = {};
  // Without the marker's path nothing can be told, so the marker counts as Unreadable, not as
  // absent.
  if (!markerPath(path)) {
    state_ = MarkerState::Unreadable;
    return;
  }
  switch (platform::entryKind(path)) {
    // Nothing stands there: state_ keeps its default None and bytes_ stays empty.
    case platform::EntryKind::None:
      return;
    case platform::EntryKind::Unknown:
      state_ = MarkerState::Unreadable;
      return;
    case platform::EntryKind::Folder:
    case platform::EntryKind::Link:
      // Only ever a file renamed into place: what else stands there is no
      // marker of ours, and is never read through.
      state_ = MarkerState::Corrupt;
      return;
    case platform::EntryKind::File:
      break;
  }
  switch (readWhole(path, bytes_)) {
    case ReadResult::Failed:
      state_ = MarkerState::Unreadable;
      break;
    case ReadResult::TooLong:
      state_ = MarkerState::Corrupt;
      break;
    case ReadResult::Whole:
      state_ = stateOf(bytes_, updaterPath_);
      break;
  }
}

// An owner is asked for only when the marker names an updater; the lookup goes to the disk on each
// call.
MarkerOwner CRestoreMarker::owner() const {
  return updaterPath_.empty() ? MarkerOwner::ThisInstallation : ownerOf(updaterPath_);
}

bool CRestoreMarker::place(const std::string& bytes) {
  char16_t path[kPathBufferLength] = {};
  if (!markerPath(path) || !replaceWithOwnFile(path, bytes)) return false;
  bytes_ = bytes;
  // Reparsing what was written keeps state_ and updaterPath_ in step with the file, as the
  // constructor would read it.
  state_ = stateOf(bytes_, updaterPath_);
  return true;
}

bool CRestoreMarker::remove() {
  char16_t path[kPathBufferLength] = {};
  // Until it goes, the file that takes its place holds what it held.
  if (state_ == MarkerState::Unreadable || !markerPath(path) || !removeOwnEntry(path, bytes_)) return false;
  state_ = MarkerState::None;
  bytes_.clear();
  updaterPath_.clear();
  return true;
}

EarlierRun CRestoreMarker::earlierRunLeaves() const {
  switch (state_) {
    case MarkerState::None:
      return EarlierRun::Nothing;
    case MarkerState::Unreadable:
      return EarlierRun::Wait;
    case MarkerState::Corrupt:
      return EarlierRun::Unfinishable;
    case MarkerState::Restore:
    case MarkerState::Confirmed:
      break;
  }
  // Another installation's marker, or one whose owner cannot be told, falls through to Wait.
  switch (owner()) {
    case MarkerOwner::ThisInstallation:
      return state_ == MarkerState::Restore ? EarlierRun::Restore : EarlierRun::RecordSuccess;
    case MarkerOwner::GoneInstallation:
      return EarlierRun::Orphaned;
    case MarkerOwner::AnotherInstallation:
    case MarkerOwner::Unknown:
      break;
  }
  return EarlierRun::Wait;
}

bool CRestoreMarker::copyStarts() {
  std::string bytes;
  // A Restore or Confirmed marker already standing is left alone and the copy may not start; a
  // Corrupt one is replaced, since no run could finish it.
  const bool free = state_ == MarkerState::None || state_ == MarkerState::Corrupt;
  return free && bytesFor(kRestoreUnit, bytes) && place(bytes);
}

bool CRestoreMarker::copyWhole() {
  if (state_ != MarkerState::Restore) return false;
  std::string bytes;
  // When C cannot be written, place leaves R standing and the marker is removed instead; false
  // only when both fail.
  return (bytesFor(kConfirmedUnit, bytes) && place(bytes)) || remove();
}

bool CRestoreMarker::outcomeRecorded(bool recorded) {
  // An unrecorded success keeps its marker: the next run tries the record once more.
  return state_ != MarkerState::Confirmed || !recorded || remove();
}

bool CRestoreMarker::recordRetried() { return state_ != MarkerState::Confirmed || remove(); }

bool CRestoreMarker::restoreFinished() { return state_ != MarkerState::Restore || remove(); }

bool CRestoreMarker::forget() { return remove(); }

HandOver CRestoreMarker::installerAboutToRun() {
  switch (state_) {
    case MarkerState::None:
    case MarkerState::Corrupt:  // no run ever restores from it
      return HandOver::InstallerRuns;
    case MarkerState::Unreadable:
      return HandOver::InstallerWaits;
    case MarkerState::Restore:
    case MarkerState::Confirmed:
      break;
  }
  if (owner() != MarkerOwner::ThisInstallation) return HandOver::InstallerRuns;
  // An installation that is not there (a detached volume) waits for its restore.
  if (state_ == MarkerState::Restore && !installationStands()) return HandOver::InstallerWaits;
  const std::string before = bytes_;
  // The bytes are saved first because remove() clears bytes_; handedOver_ is set only once the
  // removal is done.
  if (!remove()) return HandOver::InstallerWaits;
  handedOver_ = before;
  return HandOver::MarkerRemoved;
}

bool CRestoreMarker::installerDidNotRun() {
  if (!handedOver_) return true;
  // On failure handedOver_ is kept, so a later call can put the same bytes back.
  if (!place(*handedOver_)) return false;
  handedOver_.reset();
  return true;
}

void CRestoreMarker::removeLeftovers() {
  char16_t folder[kPathBufferLength] = {};
  char16_t draft[kPathBufferLength] = {};
  // markerPath with an empty name yields the folder that holds the marker; when either path cannot
  // be made, nothing is removed.
  if (!markerPath(folder, u"") || !markerPath(draft, kEarlierMarkerDraftName)) return;
  removeStandInLeftovers(folder);
  removeOwnEntry(draft);
}
