// The address-group files the user writes: the field tokenizer over the
// bytes, then "Groups.txt" and a member file holding them, read as a send does.
#include <cstdint>
#include <cstdlib>

#include "mail/address_groups.h"
#include "mail/field_tokenizer.h"
#include "platform/folders.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillo;
  const std::string_view text = fuzz::AsText(data, size);
  int fields = 0;
  for (FieldTokenizer tokenizer(text); !tokenizer.AtEnd(); tokenizer.Next()) {
    // Fields are never cut (the address rule refuses an over-long one), but a
    // field is made of the input's own bytes.
    if (tokenizer.field().size() > size) std::abort();
    if (++fields > static_cast<int>(size) + 1) std::abort();  // every field consumes input
  }

  fuzz::ScratchFolder();  // QUILLO_HOME
  const std::string folder = DataFolder();
  fuzz::WriteScratchFile(folder.substr(fuzz::ScratchFolder().size() + 1) + "/" + kGroupsFileName, text);
  fuzz::WriteScratchFile(folder.substr(fuzz::ScratchFolder().size() + 1) + "/Team-Emails.txt", text);
  // The first line, as typed into the recipients box.
  const std::string_view first = text.substr(0, text.find('\n'));
  IsGroupName(first);
  FindGroupMemberFile(first);
  IsGroupName("team");
  ExpandGroup("team");
  GroupMemberLines("Team");
  return 0;
}
