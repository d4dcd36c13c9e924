/*
 * Tests WAV reading and writing through real files in a temporary folder. OpenWaveSource must turn
 * bad or unsupported files into silent sources with a status and a reason. It walks RIFF chunks
 * with their pad bytes, scales 8- to 32-bit integer, float and extensible samples so that one
 * 16-bit step is 16 units, and gives silence outside the data. PcmWaveSink writes a 46-byte header
 * whose sizes read as unfinished until it closes, stops at its data limit with a log line, rounds
 * to 16 bits, truncates and reports a failed finish.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numeric>

#include "audio/open_wave_source.h"
#include "audio/pcm_wave_sink.h"
#include "audio/pcm_wave_source.h"
#include "audio/riff.h"
#include "platform/activity_log.h"
#include "platform/text.h"
#include "tests/audio/audio_test_support.h"
#include "tests/support/temp_home.h"

namespace quillo {
namespace {

using test::Chunk;
using test::FieldAt;
using test::FormatBody;
using test::Le32;
using test::RiffWave;

// An extensible "fmt " body of sub-format `tag`; `guidEnd` replaces the GUID's last bytes.
std::string Extensible(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits, std::uint16_t validBits,
                       const std::string& guidEnd = "") {
  // The sub-format GUID starts with `tag` as four little-endian bytes and then a fixed twelve-byte
  // tail. A non-empty guidEnd overwrites its last bytes, giving a GUID the reader reports as
  // unsupported.
  std::string guid = Le32(tag) + std::string("\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 12);
  guid.replace(guid.size() - guidEnd.size(), guidEnd.size(), guidEnd);
  std::string body = FormatBody(0xFFFE, channels, 8000, bits, 18);
  // Bytes 16–17 of the body are the extra-size field. Raising it to 22 counts the valid-bits field
  // (2), the channel mask (4) and the GUID (16) appended below.
  body.replace(16, 2, test::Le16(22));
  return body + test::Le16(validBits) + Le32(channels == 1 ? 4 : 3) + guid;
}

class WaveFileTest : public ::testing::Test {
 protected:
  // Writes `bytes` to a fresh file and opens it.
  SourceRef Open(const std::string& bytes, std::string* reason = nullptr) {
    // Each call writes a new numbered file, so sources opened earlier keep their own files.
    const std::string path = folder_.File("in" + std::to_string(++files_) + ".wav");
    test::WriteFileBytes(path, bytes);
    SourceRef source;
    // On failure the handle holds a silent source and reason receives text, as the unusable-file
    // test checks.
    OpenWaveSource(path, source, reason);
    return source;
  }

  // count is in frames, so the buffer holds count · channels samples.
  static std::vector<Sample> ReadAll(AudioSource& source, int count) {
    std::vector<Sample> out(static_cast<std::size_t>(count) * source.channels());
    source.read(out.data(), count);
    return out;
  }

  test::TempFolder folder_;
  int files_ = 0;
};

std::string Data16(std::initializer_list<int> values) {
  std::string data;
  // Each value keeps its low 16 bits in little-endian order, so negatives go in as two's
  // complement.
  for (const int v : values) data += test::Le16(static_cast<std::uint16_t>(v));
  return data;
}

TEST_F(WaveFileTest, UnusableFilesGiveASilentSourceWithTheReason) {
  const std::string pcm = Chunk("fmt ", FormatBody(1, 1, 8000, 16));
  const std::string data = Chunk("data", Data16({1, 2}));
  struct Case {
    const char* what;
    std::string bytes;
    std::uint8_t status;
  };
  const Case cases[] = {
      {"empty file", "", kStreamBadInput},
      {"not RIFF", "RIFX" + Le32(30) + "WAVE" + pcm + data, kStreamBadInput},
      {"RIFF of another kind", "RIFF" + Le32(30) + "AVI " + pcm + data, kStreamBadInput},
      {"no fmt", RiffWave(data), kStreamBadInput},
      {"no data", RiffWave(pcm), kStreamBadInput},
      {"fmt of 15 bytes", RiffWave(Chunk("fmt ", FormatBody(1, 1, 8000, 16, 15)) + data), kStreamBadInput},
      {"fmt of 8193 bytes", RiffWave(Chunk("fmt ", FormatBody(1, 1, 8000, 16, 8193)) + data), kStreamBadInput},
      {"fmt cut short", RiffWave("fmt " + Le32(16) + "\x01\x00"), kStreamBadInput},
      {"chunk size beyond 31 bits", RiffWave(pcm + "LIST" + Le32(0x80000000u) + data), kStreamBadInput},
      {"no channels", RiffWave(Chunk("fmt ", FormatBody(1, 0, 8000, 16)) + data), kStreamBadInput},
      {"256 channels", RiffWave(Chunk("fmt ", FormatBody(1, 256, 8000, 16)) + data), kStreamBadInput},
      {"rate 0", RiffWave(Chunk("fmt ", FormatBody(1, 1, 0, 16)) + data), kStreamBadInput},
      {"rate 196001", RiffWave(Chunk("fmt ", FormatBody(1, 1, 196001, 16)) + data), kStreamBadInput},
      {"40-bit PCM", RiffWave(Chunk("fmt ", FormatBody(1, 1, 8000, 40)) + data), kStreamUnsupported},
      {"0-bit PCM", RiffWave(Chunk("fmt ", FormatBody(1, 1, 8000, 0)) + data), kStreamUnsupported},
      {"64-bit float", RiffWave(Chunk("fmt ", FormatBody(3, 1, 8000, 64)) + data), kStreamUnsupported},
      {"A-law", RiffWave(Chunk("fmt ", FormatBody(6, 1, 8000, 8)) + data), kStreamUnsupported},
      {"extensible without its fields", RiffWave(Chunk("fmt ", FormatBody(0xFFFE, 1, 8000, 16, 18)) + data),
       kStreamBadInput},
      {"extensible of another GUID", RiffWave(Chunk("fmt ", Extensible(1, 1, 16, 16, "\x01\x02")) + data),
       kStreamUnsupported},
      {"extensible GSM", RiffWave(Chunk("fmt ", Extensible(49, 1, 16, 16)) + data), kStreamUnsupported},
      {"wrapper too small to skip", "JUNK" + Le32(2) + "abcd", kStreamBadInput},
  };
  for (const Case& c : cases) {
    std::string reason;
    const SourceRef source = Open(c.bytes, &reason);
    EXPECT_EQ(source->status(), c.status) << c.what;
    EXPECT_FALSE(reason.empty()) << c.what;
    // Every failure yields 11025 Hz and length 0, the same values as a default placeholder handle.
    EXPECT_EQ(source->rate(), 11025) << c.what;
    EXPECT_EQ(source->length(), 0) << c.what;
  }
  SourceRef missing;
  std::string reason;
  // A missing file is kStreamCannotOpen with a fixed reason, unlike the bad-input cases above.
  OpenWaveSource(folder_.File("absent.wav"), missing, &reason);
  EXPECT_EQ(missing->status(), kStreamCannotOpen);
  EXPECT_EQ(reason, "no such file");
}

// The odd "abc" LIST chunk needs a pad byte before "fmt " is found. A 10-byte JUNK chunk comes
// ahead of the RIFF header.
TEST_F(WaveFileTest, ChunksAreWalkedWithTheirPadBytes) {
  // A 16-byte fmt, an odd LIST chunk and a wrapper ahead of the RIFF header.
  const std::string chunks = Chunk("LIST", "abc") + Chunk("fmt ", FormatBody(1, 1, 11025, 16)) +
                             Chunk("fact", "x") + Chunk("data", Data16({100, -200, 300})) + Chunk("LIST", "zzzz");
  const std::string wrapper = "JUNK" + Le32(10) + std::string(10, 'j');
  const SourceRef source = Open(wrapper + RiffWave(chunks));
  ASSERT_EQ(source->status(), kStreamOk);
  EXPECT_EQ(source->rate(), 11025);
  EXPECT_EQ(source->length(), 3);
  // 16-bit values are multiplied by 16 (100 becomes 1600). The two frames past the three of data
  // read as 0.
  EXPECT_EQ(ReadAll(*source, 5), (std::vector<Sample>{1600, -3200, 4800, 0, 0}));
  // The chunk after the data is never read as samples.
  EXPECT_EQ(ReadAll(*source, 2), (std::vector<Sample>{0, 0}));

  // An 18-byte fmt with extra bytes counted in it.
  const SourceRef extended = Open(RiffWave(Chunk("fmt ", FormatBody(1, 2, 8000, 16, 18)) + Chunk("data", Data16({1, 2}))));
  EXPECT_EQ(extended->status(), kStreamOk);
  EXPECT_EQ(extended->channels(), 2);
  EXPECT_EQ(extended->length(), 1);
}

TEST_F(WaveFileTest, EightAndSixteenBitSamplesReachInternalScale) {
  // 8-bit samples are unsigned around 0x80, each step being 4096 units. Three channels over six
  // bytes make two frames.
  const SourceRef eight = Open(RiffWave(Chunk("fmt ", FormatBody(1, 3, 8000, 8)) + Chunk("data", std::string("\x80\x00\xff\x7f\x81\x01", 6))));
  ASSERT_EQ(eight->status(), kStreamOk);
  EXPECT_EQ(eight->channels(), 3);
  EXPECT_EQ(eight->length(), 2);
  EXPECT_EQ(eight->peak_bound(), kPcmFullScale);
  EXPECT_EQ(ReadAll(*eight, 2), (std::vector<Sample>{0, -524288, 520192, -4096, 4096, -520192}));

  const SourceRef sixteen = Open(test::PcmWave({-32768, 32767, 0, -1}));
  // -32768 · 16 = -524288 and 32767 · 16 = 524272; -1 becomes -16.
  EXPECT_EQ(ReadAll(*sixteen, 4), (std::vector<Sample>{-524288, 524272, 0, -16}));
}

TEST_F(WaveFileTest, WiderFloatAndExtensibleSamplesReachInternalScale) {
  const auto bytes = [](std::initializer_list<int> values) {
    std::string out;
    for (const int v : values) out.push_back(static_cast<char>(v));
    return out;
  };
  const auto floats = [](std::initializer_list<float> values) {
    std::string out;
    for (const float v : values) {
      std::uint32_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      out += Le32(bits);
    }
    return out;
  };
  struct Case {
    const char* what;
    std::string format;
    std::string data;
    std::vector<Sample> expected;
  };
  const Case cases[] = {
      // 24 bits: full scale, one 16-bit step (256) and its fraction (16 = one internal unit), negative full scale.
      {"24-bit", FormatBody(1, 1, 8000, 24),
       bytes({0xff, 0xff, 0x7f, 0x00, 0x01, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x80}), {kPcmFullScale, 16, 1, -524288}},
      {"32-bit", FormatBody(1, 1, 8000, 32),
       Le32(0x7fffffff) + Le32(0x00010000) + Le32(0x00001000) + Le32(0x80000000), {kPcmFullScale, 16, 1, -524288}},
      {"float", FormatBody(3, 1, 8000, 32), floats({0.5f, -1.0f, 2.0f, std::nanf(""), 1.0f / 32768}),
       {262144, -524288, kPcmFullScale, 0, 16}},
      {"extensible 16-bit", Extensible(1, 1, 16, 16), Data16({100, -200}), {1600, -3200}},
      {"extensible 24-bit in 32", Extensible(1, 1, 32, 24), Le32(0x00010000) + Le32(0xffff0000u), {16, -16}},
      {"extensible float", Extensible(3, 1, 32, 32), floats({-0.25f}), {-131072}},
      {"extensible stereo 24-bit", Extensible(1, 2, 24, 24), bytes({0, 1, 0, 0, 0xff, 0xff}), {16, -16}},
  };
  for (const Case& c : cases) {
    const SourceRef source = Open(RiffWave(Chunk("fmt ", c.format) + Chunk("data", c.data)));
    ASSERT_EQ(source->status(), kStreamOk) << c.what;
    EXPECT_EQ(source->peak_bound(), kPcmFullScale) << c.what;
    const int frames = static_cast<int>(c.expected.size()) / source->channels();
    EXPECT_EQ(source->length(), frames) << c.what;
    EXPECT_EQ(ReadAll(*source, frames), c.expected) << c.what;
    // Seeking lands on whole frames of the wider layout.
    source->seek(frames - 1);
    EXPECT_EQ(ReadAll(*source, 1).back(), c.expected.back()) << c.what;
  }
}

TEST_F(WaveFileTest, UnfinishedSizesRunToTheEndOfTheFile) {
  std::string bytes = test::PcmWave({1, 2, 3, 4, 5});
  // Both size fields are set to the unfinished mark, so the length has to come from the file's
  // size.
  bytes.replace(4, 4, Le32(kUnfinishedSize));
  bytes.replace(40, 4, Le32(kUnfinishedSize));
  bytes.push_back('\x07');  // half a frame at the end: not counted
  const SourceRef source = Open(bytes);
  ASSERT_EQ(source->status(), kStreamOk);
  EXPECT_EQ(source->length(), 5);
  // The stray byte does not make a sixth frame, so frame six reads as 0.
  EXPECT_EQ(ReadAll(*source, 6), (std::vector<Sample>{16, 32, 48, 64, 80, 0}));
}

TEST_F(WaveFileTest, PositionsBeforeAndAfterTheDataAreSilence) {
  std::vector<std::int16_t> values(30);
  std::iota(values.begin(), values.end(), 1);
  const SourceRef source = Open(test::PcmWave(values));
  // Negative positions are allowed and read as silence until frame 0 is reached.
  source->seek(-10);
  EXPECT_EQ(source->position(), -10);
  const std::vector<Sample> first = ReadAll(*source, 20);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(first[static_cast<std::size_t>(k)], 0);
  for (int k = 10; k < 20; ++k) EXPECT_EQ(first[static_cast<std::size_t>(k)], (k - 9) * 16);
  EXPECT_EQ(source->position(), 10);

  source->seek(-5);
  EXPECT_EQ(ReadAll(*source, 5), std::vector<Sample>(5, 0));
  EXPECT_EQ(ReadAll(*source, 1), std::vector<Sample>{16});

  // From frame 25 only five real frames remain. Position still advances by the full eight, to 33.
  source->seek(25);
  EXPECT_EQ(ReadAll(*source, 8), (std::vector<Sample>{416, 432, 448, 464, 480, 0, 0, 0}));
  EXPECT_EQ(source->position(), 33);
  source->seek(40);
  EXPECT_EQ(ReadAll(*source, 3), std::vector<Sample>(3, 0));
  source->seek(0);
  EXPECT_EQ(ReadAll(*source, 2), (std::vector<Sample>{16, 32}));

  // Longer than the data on both sides at once.
  source->seek(-2);
  const std::vector<Sample> around = ReadAll(*source, 34);
  EXPECT_EQ(around[1], 0);
  EXPECT_EQ(around[2], 16);
  EXPECT_EQ(around[31], 480);
  EXPECT_EQ(around[32], 0);
}

TEST_F(WaveFileTest, SinkWritesTheRecordingHeaderAndFinalSizes) {
  const std::string path = folder_.File("out.wav");
  SinkRef sink;
  CreatePcmWaveSink(path, sink);
  ASSERT_TRUE(sink->usable());
  std::vector<Sample> block = test::Sine(440, 8000, 8000, 20000 * 16);
  sink->write(block.data(), 4000);
  // While open both sizes say "unfinished", so that an interrupted file still reads.
  std::string open = test::ReadFileBytes(path);
  EXPECT_EQ(FieldAt(open, 4, 4), kUnfinishedSize);
  EXPECT_EQ(FieldAt(open, 42, 4), kUnfinishedSize);
  sink->write(block.data() + 4000, 4000);
  EXPECT_EQ(sink->frames_written(), 8000);
  sink = SinkRef();

  const std::string bytes = test::ReadFileBytes(path);
  // 46 header bytes plus 8000 frames of 2 bytes give 16046. The RIFF size is 8 less, and the fmt
  // chunk is 18 bytes with an extra size of 0.
  EXPECT_EQ(bytes.size(), 16046u);
  const std::string expectedHeader = "RIFF" + Le32(16038) + "WAVEfmt " + Le32(18) + test::Le16(1) + test::Le16(1) +
                                     Le32(8000) + Le32(16000) + test::Le16(2) + test::Le16(16) + test::Le16(0) +
                                     "data" + Le32(16000);
  EXPECT_EQ(bytes.substr(0, 46), expectedHeader);

  SourceRef back;
  OpenWaveSource(path, back);
  ASSERT_EQ(back->length(), 8000);
  std::vector<Sample> read(8000);
  back->read(read.data(), 8000);
  // The reader returns each written sample after a round trip through 16-bit PCM.
  for (std::size_t i = 0; i < read.size(); ++i) ASSERT_EQ(read[i], FromPcm16(ToPcm16(block[i]))) << i;
}

TEST_F(WaveFileTest, SinkStopsAtTheSizeLimitWithAValidFileAndALogLine) {
  const test::TempHome home;
  const std::string path = folder_.File("limit.wav");
  SinkRef sink;
  CreatePcmWaveSink(path, sink);
  // 1001 bytes hold only 500 whole 2-byte frames.
  static_cast<PcmWaveSink*>(sink.get())->set_data_limit(1001);  // 500 frames
  std::vector<Sample> block = test::Sine(440, 8000, 400, 20000 * 16);
  sink->write(block.data(), 400);
  EXPECT_FALSE(sink->full());
  // Only 100 of this write's 400 frames fit, after which full() holds.
  sink->write(block.data(), 400);
  EXPECT_TRUE(sink->full());
  EXPECT_EQ(sink->frames_written(), 500);
  sink->write(block.data(), 400);  // ignored
  EXPECT_EQ(sink->frames_written(), 500);
  sink = SinkRef();
  const std::string bytes = test::ReadFileBytes(path);
  // The finished header counts exactly the 1000 bytes kept: 1038 in the RIFF size and 1000 in the
  // data size.
  EXPECT_EQ(bytes.size(), 46u + 1000u);
  EXPECT_EQ(FieldAt(bytes, 4, 4), 38u + 1000u);
  EXPECT_EQ(FieldAt(bytes, 42, 4), 1000u);
  // The log file is UTF-16LE and is converted before the text search.
  const std::string bytes16 = test::ReadFileBytes(AppLog().CurrentFilePath());  // UTF-16LE
  const std::string log = Utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(bytes16.data()), bytes16.size() / 2));
  EXPECT_NE(log.find("reached the WAV size limit"), std::string::npos) << log;

  // The real limit leaves the 32-bit size fields short of the unfinished mark.
  EXPECT_LE(kMaxPcmWaveDataBytes + kPcmWaveHeaderSize - 8, 0xFFFFFFFEull);
}

TEST_F(WaveFileTest, SinkConvertsWithRoundingAndTruncates) {
  const std::string path = folder_.File("cut.wav");
  SinkRef sink;
  CreatePcmWaveSink(path, sink);
  std::vector<Sample> frames(8000, 0);
  // Samples are divided by 16 with rounding: 7/16 gives 0, 8/16 gives 1 and -9/16 gives -1.
  frames[0] = 7;       // rounds to 0
  frames[1] = 8;       // rounds to 1
  frames[2] = -9;      // rounds to -1
  frames[3] = kPcmFullScale;
  sink->write(frames.data(), 8000);
  sink->truncate(9000);  // beyond what was written: ignored
  EXPECT_EQ(sink->frames_written(), 8000);
  // Truncating to 4000 frames cuts the file at once, to 46 + 8000 bytes.
  sink->truncate(4000);
  EXPECT_EQ(sink->frames_written(), 4000);
  EXPECT_EQ(test::ReadFileBytes(path).size(), 8046u);
  // Writing continues at the cut: one more frame gives 8048 bytes and a data size of 8002.
  sink->write(frames.data(), 1);
  sink = SinkRef();
  const std::string bytes = test::ReadFileBytes(path);
  EXPECT_EQ(bytes.size(), 8048u);
  EXPECT_EQ(FieldAt(bytes, 42, 4), 8002u);
  // The first four samples: 0, 1, -1 stored as 0xffff, and full scale stored as 0x7fff.
  EXPECT_EQ(FieldAt(bytes, 46, 2), 0u);
  EXPECT_EQ(FieldAt(bytes, 48, 2), 1u);
  EXPECT_EQ(FieldAt(bytes, 50, 2), 0xffffu);
  EXPECT_EQ(FieldAt(bytes, 52, 2), 0x7fffu);
}

TEST_F(WaveFileTest, SinkThatCannotOpenIsUnusableAndAFullDiskIsReported) {
  SinkRef sink;
  CreatePcmWaveSink(folder_.File("no/such/folder/x.wav"), sink);
  EXPECT_FALSE(sink->usable());

  // /dev/full opens, but writes to it fail for lack of space, so Finish must return false.
  auto* full = new PcmWaveSink(OpenFile("/dev/full", FileAccess::kReadWrite, FileShare::kReadWrite,
                                        FileDisposition::kOpenExisting));
  SinkRef fullRef(full);
  Sample frames[10] = {};
  full->write(frames, 10);
  EXPECT_FALSE(full->Finish());
}

}  // namespace
}  // namespace quillo
