#pragma once
#include <string>

namespace platform {

// Whether writing `path` (a file, made when missing) would write onto what `source` reads: the
// same file, a block device of the same disk, or a file on a file system of that disk (any of its
// partitions). `source` is a file or node path. An unknown source answers true: it cannot be
// shown to be elsewhere.
bool writes_onto_source(const std::string& path, const std::string& source);

}  // namespace platform
