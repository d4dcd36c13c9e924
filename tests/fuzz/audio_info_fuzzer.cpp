// The strict readers behind `quillo-tool info` for MP3 and Ogg Opus files.
#include <cstdint>
#include <span>
#include <string>

#include "audio/mp3_info.h"
#include "audio/ogg_opus_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const unsigned char> bytes(data, size);
  std::string why;
  quillo::ReadMp3Info(bytes, &why);
  quillo::ReadOggOpusInfo(bytes, &why);
  return 0;
}
