// The 65-byte block of WAV format tag 49: the 260 bits of two frames as one
// bit stream, least significant bit of byte 0 first; each parameter is written
// least significant bit first, in the order of the frame.

#include <cstring>

#include "audio/gsm/gsm_tables.h"
#include "audio/gsm/sections.h"

namespace quillo {

namespace {

// Collects bits lowest first and stores them four bytes at a time.
class BitWriter {
 public:
  explicit BitWriter(unsigned char* out) : out_(out) {}
  void Put(gsm::Word value, int width) {
    bits_ |= std::uint64_t(static_cast<std::uint32_t>(value) & ((1u << width) - 1)) << count_;
    count_ += width;
    if (count_ >= 32) {
      const auto word = static_cast<std::uint32_t>(bits_);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
      std::memcpy(out_, &word, sizeof word);
#else
      for (int b = 0; b < 4; ++b) out_[b] = static_cast<unsigned char>(word >> (8 * b));
#endif
      out_ += 4;
      bits_ >>= 32;
      count_ -= 32;
    }
  }
  // Stores the bits of a last, partly filled word.
  void Flush() {
    for (; count_ > 0; count_ -= 8, bits_ >>= 8) *out_++ = static_cast<unsigned char>(bits_);
  }

 private:
  unsigned char* out_;
  std::uint64_t bits_ = 0;  // bits not yet stored, lowest first
  int count_ = 0;           // 0..31 between calls
};

// Takes each field from the eight bytes around its first bit: the block is
// copied behind a margin so that those reads stay inside.
class BitReader {
 public:
  explicit BitReader(const unsigned char* block) { std::memcpy(bytes_, block, kGsmBlockBytes); }
  gsm::Word Take(int width) {
    std::uint64_t window = 0;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(&window, bytes_ + position_ / 8, sizeof window);
#else
    for (int b = 0; b < 8; ++b) window |= std::uint64_t{bytes_[position_ / 8 + b]} << (8 * b);
#endif
    const auto value = static_cast<gsm::Word>((window >> (position_ % 8)) & ((1u << width) - 1));
    position_ += width;
    return value;
  }

 private:
  unsigned char bytes_[kGsmBlockBytes + 8] = {};
  int position_ = 0;  // bits taken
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
  writer.Flush();
}

void UnpackBlock(const unsigned char* block, GsmFrame& first, GsmFrame& second) {
  BitReader reader(block);
  const auto take = [&reader](gsm::Word& value, int width) { value = reader.Take(width); };
  ForEachField(first, take);
  ForEachField(second, take);
}

}  // namespace quillo
