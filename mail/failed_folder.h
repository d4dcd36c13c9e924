// The "Failed" folder in the data folder: recordings that could not be
// delivered, each beside a small text file that says to whom, why, what the
// server last answered and how often it was tried. Nothing unsent is ever
// deleted; the user resends from here ("quillo-tool failed resend").
//
//   quillo3.wav   the recording, moved (not copied) from "Send Spool"
//   quillo3.txt   "Recipients: ...", "Reason: ...", "Server's last answer: ...", "Attempts: N"
//
// A name already taken in "Failed" gets a suffix ("quillo3-1.wav").
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillo {

inline constexpr const char* kFailedFolderName = "Failed";
inline constexpr const char* kOrphanReason = "not queued: Quillo stopped before sending it";
inline constexpr const char* kStartLimitReason = "Quillo stopped twice while sending it";

// "Failed" in the data folder, created when missing.
std::string FailedFolder();

struct FailedEntry {
  std::string name;        // the recording's file name in "Failed", e.g. "quillo3.wav"
  std::string recipients;  // the addresses (or group) it was not delivered to
  std::string reason;      // one sentence
  std::string reply;       // the server's last answer; may be empty
  int attempts = 0;
};

// Moves `recording` into "Failed" and writes its text file, both durably.
// Returns the entry's name; nullopt when the recording does not exist or
// cannot be moved (it is then left where it is).
std::optional<std::string> MoveToFailed(const std::string& recording, const FailedEntry& about);

// Every recording in "Failed" with what its text file says, by name.
std::vector<FailedEntry> ListFailed();
std::optional<FailedEntry> FindFailed(const std::string& name);

// The text file of an entry ("quillo3.txt" for "quillo3.wav").
std::string FailedTextPath(const std::string& name);

}  // namespace quillo
