// One message as the delivery job hands it to the transport.
#pragma once

#include <string>
#include <vector>

namespace quillo {

inline constexpr const char* kVoiceMessageSubject = "Quillo Voice Message";

struct MailRequest {
  std::string to;                        // one address or several separated by commas
  std::string subject;
  std::string body;                      // UTF-8; line breaks in any convention
  std::vector<std::string> attachments;  // file paths
  std::string replyTo;                   // the reply and sender address; may be empty
  std::string messageKey{};  // the Message-ID before its "@", the same at every attempt; empty: a random one
};

}  // namespace quillo
