// What stands of an installation: this one, or the one a restore marker names.
#pragma once

#include <string>

enum class MarkerOwner { ThisInstallation, AnotherInstallation, GoneInstallation, Unknown };

// Whose the updater under this path is: this installation's (the same folder,
// however spelt), another one's that still holds an updater, or one that is
// reported gone (its folder, or the updater in it, not found, below a folder
// that stands). Unknown whenever that cannot be told: an error other than "not
// found", a drive that is not ready or not there, a link or junction on the
// way whose target is not there (a detached volume).
MarkerOwner ownerOf(const std::u16string& updaterPath);

// The installation folder stands, holding the running updater under its own
// name or its parked one. A folder that is gone, or an empty mount point left
// by a detached volume, is no installation to copy into.
bool installationStands();
