#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Whole-file reads and writes of saved machine states.
namespace StateFile {

// Writes length bytes to path so that path always holds either the previous
// file or the new one whole: the bytes go to "<path>.tmp" beside it, are
// flushed to the disk and then renamed over path. A crash, a killed process
// or a full disk leaves the previous file as it was. Returns false when any
// step fails (the temporary file is then removed).
bool writeReplacing(const char *path, const void *data, size_t length);

enum class ReadResult { Ok, CannotOpen, TooLarge, ShortRead };

// Reads a regular file of at most maxBytes into out, checking its size
// before anything is allocated. out is emptied on failure.
ReadResult readWhole(const char *path, size_t maxBytes, std::vector<uint8_t> &out);

}  // namespace StateFile
