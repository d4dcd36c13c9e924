// The 65-byte block of WAV format tag 49: the 260 bits of two frames as one
// bit stream, least significant bit of byte 0 first; each parameter is written
// least significant bit first, in the order of the frame.

#include "audio/gsm/gsm_tables.h"
#include "audio/gsm/sections.h"

namespace quillo {

namespace {

class BitWriter {
 public:
  explicit BitWriter(unsigned char* out) : out_(out) {}
  void Put(gsm::Word value, int width) {
    bits_ |= std::uint64_t(static_cast<std::uint32_t>(value) & ((1u << width) - 1)) << count_;
    count_ += width;
    while (count_ >= 8) {
      *out_++ = static_cast<unsigned char>(bits_);
      bits_ >>= 8;
      count_ -= 8;
    }
  }

 private:
  unsigned char* out_;
  std::uint64_t bits_ = 0;  // bits not yet stored, lowest first
  int count_ = 0;
};

class BitReader {
 public:
  explicit BitReader(const unsigned char* in) : in_(in) {}
  gsm::Word Take(int width) {
    while (count_ < width) {
      bits_ |= std::uint64_t{*in_++} << count_;
      count_ += 8;
    }
    const auto value = static_cast<gsm::Word>(bits_ & ((1u << width) - 1));
    bits_ >>= width;
    count_ -= width;
    return value;
  }

 private:
  const unsigned char* in_;
  std::uint64_t bits_ = 0;
  int count_ = 0;
};

// Visits every parameter of a frame with its width, in stream order.
template <class Frame, class Visit>
void ForEachField(Frame& frame, Visit visit) {
  for (int i = 0; i < 8; ++i) visit(frame.larc[i], gsm::kLarBits[i]);
  for (int j = 0; j < 4; ++j) {
    visit(frame.lag[j], gsm::kLagBits);
    visit(frame.gain[j], gsm::kGainBits);
    visit(frame.grid[j], gsm::kGridBits);
    visit(frame.blockMax[j], gsm::kBlockMaxBits);
    for (int i = 0; i < 13; ++i) visit(frame.pulses[j][i], gsm::kPulseBits);
  }
}

}  // namespace

void PackBlock(const GsmFrame& first, const GsmFrame& second, unsigned char* block) {
  BitWriter writer(block);
  const auto put = [&writer](gsm::Word value, int width) { writer.Put(value, width); };
  ForEachField(first, put);
  ForEachField(second, put);
}

void UnpackBlock(const unsigned char* block, GsmFrame& first, GsmFrame& second) {
  BitReader reader(block);
  const auto take = [&reader](gsm::Word& value, int width) { value = reader.Take(width); };
  ForEachField(first, take);
  ForEachField(second, take);
}

}  // namespace quillo
