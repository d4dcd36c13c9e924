// What the fuzz targets share: a private scratch folder (on tmpfs when there
// is one, so that files written per input cost little) that is also the
// process's QUILLO_HOME, and a helper that writes one input to a file there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillo::fuzz {

// Made on first use and removed when the process ends.
const std::string& ScratchFolder();

// Writes `bytes` to `name` in the scratch folder and answers the path.
std::string WriteScratchFile(const std::string& name, std::string_view bytes);

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace quillo::fuzz
