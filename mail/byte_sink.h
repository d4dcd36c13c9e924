// Where a composed message goes: an SMTP connection, a pipe or a buffer.
#pragma once

#include <string>
#include <string_view>

namespace quillo {

// Which stall budget a write gets on a connection: protocol lines and base64
// lines, or the pieces of the message text.
enum class SendBudget { kCommand, kBody };

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // 0 written, 1 stopped, 2 failed.
  virtual int Write(std::string_view bytes, SendBudget budget) = 0;
  virtual bool StopRequested() const = 0;
};

// Collects everything in memory.
class StringSink : public ByteSink {
 public:
  int Write(std::string_view bytes, SendBudget) override {
    bytes_.append(bytes);
    return 0;
  }
  bool StopRequested() const override { return false; }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace quillo
