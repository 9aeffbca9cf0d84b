#pragma once

#include <cstddef>
#include <string>

namespace engine {

// Replaces the file at path with size bytes: they go to a temporary file in
// the same folder, which is renamed over path only after every write, the sync
// and the close succeeded. On any failure the temporary file is removed, the
// old file stays as it was and false is returned.
bool writeFileReplacing(const std::string &path, const void *data, size_t size);

}  // namespace engine
