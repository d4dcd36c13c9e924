// Decoding stored settings: the stored value (any type, any bytes) read as
// text, and the text read as a number or a switch; the text helpers under them.
#include <cstdint>
#include <cstdlib>

#include "platform/registry.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillo;
  if (size == 0) return 0;
  const std::string_view text = fuzz::AsText(data + 1, size - 1);

  ParseNumber(text);
  NumberOr(text, 7);
  SwitchDefaultOn(text);
  SwitchDefaultOff(text);
  const std::string cut = CutToUnits(text, data[0] % 130);
  if (Utf16Length(cut) > data[0] % 130u) std::abort();
  Utf16ToUtf8(Utf8ToUtf16(text));
  Trim(text);
  ToLowerAscii(text);

  // Stored by another program under any type, then read back as a setting.
  fuzz::ScratchFolder();  // QUILLO_HOME
  static Registry* registry = Registry::Default();
  if (registry == nullptr) std::abort();
  const ValueType types[] = {ValueType::String, ValueType::Binary, ValueType::Dword};
  registry->SetValue(Hive::CurrentUser, SectionKey("Settings"), "Fuzz",
                     RegistryValue{types[data[0] % 3], std::string(text)});
  const std::string value = GetSetting("Settings", "Fuzz");
  if (Utf16Length(value) > kTextLimit) std::abort();
  NumberOr(value, 0);
  return 0;
}
