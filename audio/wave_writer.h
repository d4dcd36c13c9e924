// The file behind a WAV sink: writes that remember whether any failed, and the
// header rewritten with the final sizes when the sink finishes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file.h"

namespace quillo {

class WaveWriter {
 public:
  WaveWriter() = default;
  explicit WaveWriter(File file) : file_(std::move(file)) {}

  bool valid() const { return file_.valid(); }
  // False once any write, seek or cut has failed (the sink itself goes on).
  bool ok() const { return ok_; }

  void Write(const void* bytes, std::size_t size) { ok_ = file_.Write(bytes, size) && ok_; }
  void WriteAt(std::int64_t offset, const void* bytes, std::size_t size);
  // Cuts the file at `size` and continues writing there.
  void CutAt(std::int64_t size);
  // Closes the file; answers ok().
  bool Close();

 private:
  File file_;
  bool ok_ = true;
};

}  // namespace quillo
