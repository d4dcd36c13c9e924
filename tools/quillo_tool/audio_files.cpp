/*
 * Opens input WAV files and writes converted audio through a temporary file that becomes the
 * output only on success. PendingOutput creates the temporary beside the output, registers it so
 * an interrupt signal removes it, and either renames it in Commit or unlinks it in its destructor.
 * ConvertInto checks the frame count, creates the sink for the chosen kind on the temporary path,
 * pumps the source into it, finishes it and commits.
 */
#include "tools/quillo_tool/audio_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include "audio/adapt.h"
#include "audio/attachment_format.h"
#include "audio/gsm_wave_sink.h"
#include "audio/open_wave_source.h"
#include "audio/pcm_wave_sink.h"
#include "audio/riff.h"
#include "platform/text.h"
#include "tools/quillo_tool/args.h"

namespace quillo::tool {

namespace {

// The temporary file to remove if the process is interrupted; one at a time.
char g_interruptedPath[4096];

// Removes the temporary, then restores the default action and raises the signal again so the
// process still ends as that signal would end it.
extern "C" void RemoveOnSignal(int signal) {
  if (g_interruptedPath[0] != '\0') ::unlink(g_interruptedPath);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void WatchInterrupts(const std::string& path) {
  // A path that does not fit is simply not watched.
  if (path.size() >= sizeof g_interruptedPath) return;
  std::memcpy(g_interruptedPath, path.c_str(), path.size() + 1);
  ::signal(SIGINT, RemoveOnSignal);
  ::signal(SIGTERM, RemoveOnSignal);
}

void ForgetInterrupts() {
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGTERM, SIG_DFL);
  // Emptying the path makes a late signal remove nothing.
  g_interruptedPath[0] = '\0';
}

std::string DescribeFailure(const std::string& path, std::uint8_t status, const std::string& reason) {
  switch (status) {
    case kStreamCannotOpen: return Format("cannot open %s: %s", path.c_str(), reason.c_str());
    case kStreamUnsupported: return Format("%s: unsupported format: %s", path.c_str(), reason.c_str());
    default: return Format("%s is not a usable WAV file: %s", path.c_str(), reason.c_str());
  }
}

}  // namespace

bool OpenInputWave(const std::string& path, SourceRef& source, WaveLayout* layout) {
  std::string reason;
  OpenWaveSource(path, source, &reason);
  // The status on the source, not a return value, tells whether opening worked.
  if (source->status() != kStreamOk) {
    Fail(kExitFailed, DescribeFailure(path, source->status(), reason));
    return false;
  }
  // The reader accepted the file, so its layout reads again.
  File file = OpenFile(path, FileAccess::kRead, FileShare::kReadWrite, FileDisposition::kOpenExisting);
  WaveLayout found;
  ReadWaveLayout(file, found);
  // Example: data starting at 44 with 1000 bytes declared in a 1000-byte file is 44 bytes short
  // and rejected.
  const std::int64_t missing = found.dataStart + found.dataSize - file.Size();
  // A data size of kUnfinishedSize is exempt from the length check.
  if (found.dataSize != kUnfinishedSize && missing > 0) {
    Fail(kExitFailed, Format("%s is not a usable WAV file: the data chunk is %lld bytes short", path.c_str(),
                             static_cast<long long>(missing)));
    return false;
  }
  if (layout) *layout = found;
  return true;
}

PendingOutput::PendingOutput(std::string path) : path_(std::move(path)) {
  // Beside the output, so that the rename stays on one file system.
  const std::size_t slash = path_.rfind('/');
  // "out/a.wav" gives folder "out/" and name "a.wav", so the pattern is "out/.a.wav.XXXXXX"; a
  // bare name stays in the current folder.
  const std::string folder = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  std::string pattern = folder + "." + name + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = ::mkstemp(buffer.data());
  if (fd < 0) {
    Fail(kExitFailed, Format("cannot write %s: %s", path_.c_str(), std::strerror(errno)));
    return;
  }
  // The finished file gets the usual permissions, not mkstemp's private ones.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);
  temporary_ = buffer.data();
  WatchInterrupts(temporary_);
}

// An uncommitted temporary is removed; after Commit the name is empty and nothing is unlinked.
PendingOutput::~PendingOutput() {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  ForgetInterrupts();
}

bool PendingOutput::Commit() {
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
    Fail(kExitFailed, Format("cannot write %s: %s", path_.c_str(), std::strerror(errno)));
    return false;
  }
  temporary_.clear();
  ForgetInterrupts();
  return true;
}

int ConvertInto(SourceRef source, PendingOutput& output, const std::string& inputPath, OutputKind kind) {
  // Frame positions are 32-bit: a long input at a low rate can convert to more frames than that.
  if (std::int64_t{source->length()} * kRecordingRate / source->rate() >= INT32_MAX) {
    return Fail(kExitFailed, Format("%s is too long to convert: more than %d frames at %d Hz", inputPath.c_str(),
                                    INT32_MAX, kRecordingRate));
  }
  SinkRef sink;
  switch (kind) {
    case OutputKind::kPcm: CreatePcmWaveSink(output.temporary_path(), sink); break;
    case OutputKind::kGsm: CreateGsmWaveSink(output.temporary_path(), sink); break;
    case OutputKind::kMp3:
    case OutputKind::kOpus: {
      const AttachmentFormat format = kind == OutputKind::kMp3 ? AttachmentFormat::kMp3 : AttachmentFormat::kOpus;
      CreateAttachmentSink(format, output.temporary_path(), AttachmentRateFor(format, source->rate()), {}, sink);
      break;
    }
  }
  if (!sink->usable()) {
    return Fail(kExitFailed, Format("cannot write %s: %s", output.path().c_str(), std::strerror(errno)));
  }
  const int result = Pump(nullptr, source, sink);
  // The sink is finished even when pumping failed, before the result is looked at.
  const bool written = kind == OutputKind::kPcm ? static_cast<PcmWaveSink&>(*sink).Finish()
                                                : FinishAttachmentSink(*sink);
  if (result != kJobDone) {
    return Fail(kExitFailed, Format("cannot convert %s to %d Hz mono", inputPath.c_str(), sink->rate()));
  }
  if (!written) return Fail(kExitFailed, Format("writing %s failed", output.path().c_str()));
  // Only a finished, fully converted file is renamed into place.
  return output.Commit() ? kExitOk : kExitFailed;
}

}  // namespace quillo::tool
