// The updater's own files in the client data folder: each is written whole
// under a name of its own before it takes the name it is for, and an entry
// under one of its names is removed itself, never what a link there points to.
#pragma once

#include <string>

// Writes bytes into a new file of the updater's own, made under the first free
// stand-in name in the folder of path, and moves it over path in one step:
// whatever stood there (a file, a link itself) is replaced whole. False, with
// path as it was and the stand-in deleted, when it cannot be done.
bool replaceWithOwnFile(const char16_t* path, const std::string& bytes);

// Removes what stands under one of the updater's own names, the entry itself:
// a link or junction goes as a link, a folder with all it holds, and a file
// only once a file of the updater's own holding standInBytes has taken its
// place (Wine shows a host's link to a file as a plain file, and deletes what
// it points to). A file whose place no own file could take stays. True when
// nothing stands there afterwards; false also when that cannot be told.
bool removeOwnEntry(const char16_t* path, const std::string& standInBytes = {});

// Removes what runs killed in replaceWithOwnFile or removeOwnEntry left in the
// folder under the stand-in names.
void removeStandInLeftovers(const char16_t* folder);
