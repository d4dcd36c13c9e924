/*
 * Converts a WAV file into an 8000 Hz mono PCM WAV file: it opens the input, makes a temporary
 * file beside OUT.wav, then converts into that file and commits it.
 */
#include <string>

#include "tools/quillo_tool/audio_files.h"
#include "tools/quillo_tool/commands.h"

namespace quillo::tool {

int DecodeCommand(Args& args) {
  // Any unknown option, or any word count other than exactly two, prints the usage line instead.
  if (!args.UnknownOption().empty() || args.size() != 2) return Usage("decode IN.wav OUT.wav");
  SourceRef source;
  if (!OpenInputWave(args[0], source)) return kExitFailed;
  PendingOutput output(args[1]);
  if (!output.ready()) return kExitFailed;
  return ConvertInto(source, output, args[0], OutputKind::kPcm);
}

}  // namespace quillo::tool
