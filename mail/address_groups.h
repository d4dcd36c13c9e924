// Groups of addresses: "Groups.txt" in the data folder names them, one per
// line, and each group's addresses are in "<name>-Emails.txt" beside it, any
// number per line, separated by commas and optionally quoted. The user makes
// these files; Quillo only reads them, afresh at every use.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillo {

inline constexpr const char* kGroupsFileName = "Groups.txt";
inline constexpr const char* kGroupMembersSuffix = "-Emails";
inline constexpr const char* kGroupFileExtension = ".txt";

// Whether a name may name a group file at all: not empty and holding no "/",
// "\" or "..", so that no file outside the data folder can be reached through it.
bool IsSafeGroupName(std::string_view name);

// True when a line of "Groups.txt" equals the text, ignoring case. A missing
// file means no groups; an unsafe name is never a group.
bool IsGroupName(std::string_view text);

// The group's member file in the data folder, found without regard to case
// ("team" finds "Team-Emails.txt"); empty when there is none or the name is unsafe.
std::string FindGroupMemberFile(std::string_view group);

// Every field of every line of the group's member file, in file order, joined
// by ","; empty when the file is missing or has no field.
std::string ExpandGroup(std::string_view group);

// One entry per line of the group's member file that holds an address: the
// line's fields joined by "," (quotation marks and spaces before fields
// removed). Empty when the file is missing.
std::vector<std::string> GroupMemberLines(std::string_view group);

}  // namespace quillo
