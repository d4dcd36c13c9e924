// The send spool: its bytes taken apart and every record decoded, then the
// start-up check (which rewrites or removes the file) on the same bytes, and
// the head record read back as a worker would.
#include <cstdint>

#include "mail/spool_file.h"
#include "mail/spool_record.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillo;
  const std::string_view bytes = fuzz::AsText(data, size);
  const SpoolContents contents = ParseSpool(bytes);
  if (contents.hasHeader) DecodeSpoolHeader(bytes);
  for (const SpoolRecordBytes& record : contents.records) {
    const SpoolRecord decoded = DecodeSpoolRecord(record);
    SpoolRecordProblem(decoded);
    EncodeSpoolRecord(decoded);
  }

  const SpoolFile spool(fuzz::WriteScratchFile(kSpoolFileName, bytes));
  spool.StartupCheck();
  const SpoolLock lock = spool.Lock();
  if (lock.held()) {
    SpoolRecordBytes head{};
    spool.ReadHead(lock, head);
  }
  return 0;
}
