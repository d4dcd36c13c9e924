#include <string>

#include "audio/measure_gain.h"
#include "tools/quillo_tool/audio_files.h"
#include "tools/quillo_tool/commands.h"

namespace quillo::tool {

int EncodeCommand(Args& args) {
  constexpr const char* kUsage = "encode IN.wav OUT.wav [--level]";
  const bool level = args.TakeFlag("--level");
  if (!args.UnknownOption().empty() || args.size() != 2) return Usage(kUsage);
  SourceRef source;
  if (!OpenInputWave(args[0], source)) return kExitFailed;
  if (level) {
    // Exactly as a recording is levelled before it is sent.
    std::int32_t gainPercent = 100;
    LevelSource(nullptr, source, gainPercent);
  }
  PendingOutput output(args[1]);
  if (!output.ready()) return kExitFailed;
  return ConvertInto(source, output, args[0], OutputKind::kGsm);
}

}  // namespace quillo::tool
