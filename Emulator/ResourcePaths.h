#pragma once

// Paths of the game's read-only data and of the per-user writable folder.
// Every function returns a new heap string that the caller releases with free().
namespace ResourcePaths {

// Sets the game base path to "resources/game/" (always ending in a separator).
void initGamePath();

// Base path immediately followed by name; no separator is added.
char *gameFile(const char *name);

// A copy of the writable folder reported by the file utilities.
char *writablePath();

// Writable folder immediately followed by name; no separator is added.
char *writableFile(const char *name);

}  // namespace ResourcePaths
