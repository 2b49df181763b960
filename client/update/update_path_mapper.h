// Updated files in play: installs the asset layer's path mapper so that a file the client
// resource index records, whose downloaded file_md5 copy is in the writable folder, is loaded
// from that copy; every other file follows the shipped-first rule. This overrides the Init
// state's shipped-first priority for updated files only. Main thread (the mapper itself reads
// a snapshot and is safe on loader threads).
#pragma once

#include <cstddef>

namespace game {

// Builds the map from VersionRuntime's client index and installs it (again after an update).
void InstallUpdatePathMapper();
void RemoveUpdatePathMapper();
// Files currently mapped to downloaded copies.
size_t UpdatePathMapperSize();

}  // namespace game
