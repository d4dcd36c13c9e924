// How fast a message with an attachment is composed (base64 lines streamed
// from the file), and how much memory that takes beside the file.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "mail/byte_sink.h"
#include "mail/mime_composer.h"

namespace {

// Counts what it is given and keeps nothing.
class CountingSink : public quillo::ByteSink {
 public:
  // It only tallies the size; the budget argument is ignored.
  int Write(std::string_view bytes, quillo::SendBudget) override {
    count += bytes.size();
    return 0;
  }
  bool StopRequested() const override { return false; }
  std::size_t count = 0;
};

// The file is made with mkstemp and then refilled through a stream. Byte i holds the low 8 bits of
// i * 31, so the content is not uniform. The caller removes the file.
std::string MakeAttachment(std::size_t bytes) {
  char path[] = "/tmp/quillo-bench-XXXXXX";
  const int fd = ::mkstemp(path);
  ::close(fd);
  std::ofstream out(path, std::ios::binary);
  for (std::size_t i = 0; i < bytes; ++i) out.put(static_cast<char>(i * 31));
  return path;
}

void BM_ComposeWithAttachment(benchmark::State& state) {
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  const std::string path = MakeAttachment(size);
  // The 600-character body goes through the composer along with the attachment.
  quillo::MailRequest request{"bob@example.org", "Quillo Voice Message", std::string(600, 'x'), {path}, ""};
  std::size_t written = 0;
  for (auto _ : state) {
    CountingSink sink;
    quillo::ComposeOptions options;
    // The time value is fixed, so every iteration composes the same message.
    options.now = 1;
    benchmark::DoNotOptimize(quillo::SendMessage(sink, request, "me@example.org", options));
    // Only the last iteration's count is kept, and it is reported as message_bytes.
    written = sink.count;
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["message_bytes"] = static_cast<double>(written);
  // ru_maxrss is the peak for the whole process so far, not for one composition.
  state.counters["max_rss_kb"] = static_cast<double>(usage.ru_maxrss);
  // Throughput counts attachment bytes only, not the encoded message.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  std::remove(path.c_str());
}
// The two arguments are 100 KiB and 10 MiB.
BENCHMARK(BM_ComposeWithAttachment)->Arg(100 << 10)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
