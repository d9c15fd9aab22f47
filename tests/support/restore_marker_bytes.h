// The restore marker as a build writes it in the client data folder: a state
// unit, then the updater's path, in UTF-16LE.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"

namespace testing_support {

inline std::string restoreMarkerBytes(char16_t state, const std::filesystem::path& updater) {
  std::string bytes;
  for (char16_t unit : state + updater.u16string()) {
    bytes += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
  }
  return bytes;
}

inline void writeRestoreMarker(const std::filesystem::path& clientData, char16_t state,
                               const std::filesystem::path& updater) {
  std::filesystem::create_directories(clientData);
  writeFile(clientData / "baksrcfile.restore", restoreMarkerBytes(state, updater));
}

}  // namespace testing_support
