#pragma once

#include <filesystem>

namespace zorn::app {

// Built navigation meshes are the user's cache, like any program's: the
// installed program has no build tree to keep them in. Empty: no cache.
std::filesystem::path navigationCacheDirectory();

}  // namespace zorn::app
