/*
 * Tests the GSM WAVE sink and source. For the sink it checks the fixed 48-byte header, block
 * buffering, zero padding of the last block and the RIFF pad byte. For the source it checks
 * length, reads across block edges, seeking, unfinished files, cut trailing blocks and the peak
 * bound. GsmWaveTest::Write produces a file of a speech-level tone through the sink, and Read
 * pulls a fixed count from a source. Expected samples come from DecodeBlock with a fresh
 * GsmDecoder on the raw blocks after the header, matching the source's reset on each seek.
 */
#include <gtest/gtest.h>

#include "audio/adapt.h"
#include "audio/gsm_wave_sink.h"
#include "audio/gsm_wave_source.h"
#include "audio/open_wave_source.h"
#include "audio/peak.h"
#include "audio/riff.h"
#include "tests/audio/audio_test_support.h"
#include "tests/support/temp_home.h"

namespace quillo {
namespace {

using test::FieldAt;
using test::Le16;
using test::Le32;

class GsmWaveTest : public ::testing::Test {
 protected:
  // A GSM file of `frames` samples of a speech-level tone, written through the sink.
  std::string Write(int frames, const std::string& name = "out.wav") {
    const std::string path = folder_.File(name);
    SinkRef sink;
    CreateGsmWaveSink(path, sink);
    std::vector<Sample> tone = test::Sine(300, 8000, frames, 0x30000);
    // Writes in pieces of at most kMaxBlockFrames; zero frames writes nothing.
    for (int done = 0; done < frames; done += kMaxBlockFrames) {
      sink->write(tone.data() + done, std::min(kMaxBlockFrames, frames - done));
    }
    return path;
  }

  static std::vector<Sample> Read(AudioSource& source, int count) {
    std::vector<Sample> out(static_cast<std::size_t>(count));
    // Reads past the end come back as zeros, as the tests below check.
    source.read(out.data(), count);
    return out;
  }

  test::TempFolder folder_;
};

TEST_F(GsmWaveTest, DecodedSamplesStayWithinThePeakBoundOnAnyStream) {
  // Every bit pattern is a valid block; loud random parameters drive the
  // decoder's de-emphasis far past full scale.
  std::string data;
  unsigned state = 12345;
  for (int i = 0; i < 200 * kGsmBlockBytes; ++i) {
    // A linear congruential generator, with each byte taken from bits 16-23 of the state.
    state = state * 1103515245u + 12345u;
    data.push_back(static_cast<char>(state >> 16));
  }
  // A 20-byte fmt chunk with format tag 49 (GSM 6.10): mono, 8000 Hz, 1625 bytes per second,
  // 65-byte blocks, 0 bits per sample, 2 extra bytes, and 320 samples per block. The RIFF size
  // adds 40 for "WAVE" and the chunk headers.
  const std::string header = "RIFF" + Le32(static_cast<std::uint32_t>(40 + data.size())) + "WAVEfmt " + Le32(20) +
                             Le16(49) + Le16(1) + Le32(8000) + Le32(1625) + Le16(65) + Le16(0) + Le16(2) + Le16(320) +
                             "data" + Le32(static_cast<std::uint32_t>(data.size()));
  const std::string path = folder_.File("noise.wav");
  test::WriteFileBytes(path, header + data);
  SourceRef source;
  OpenWaveSource(path, source);
  ASSERT_EQ(source->status(), kStreamOk);
  ASSERT_EQ(source->length(), 200 * kGsmBlockSamples);
  const std::vector<Sample> samples = Read(*source, 200 * kGsmBlockSamples);
  Sample peak = 0;
  for (const Sample sample : samples) peak = std::max(peak, std::abs(sample));
  EXPECT_EQ(peak, source->peak_bound());  // reached, never passed
  // Seeking decodes the same way.
  source->seek(100 * kGsmBlockSamples + 7);
  const std::vector<Sample> again = Read(*source, 1000);
  // After a seek the decoder starts again from a reset state, and it must still stay inside the
  // bound.
  for (const Sample sample : again) ASSERT_LE(std::abs(sample), source->peak_bound());
}

TEST_F(GsmWaveTest, OneSecondGivesTwentyFiveBlocksAndTheFixedHeader) {
  // 8000 samples are exactly 25 blocks of 320, or 25 times 65 = 1625 bytes.
  const std::string path = Write(8000);
  const std::string bytes = test::ReadFileBytes(path);
  // 1625 data bytes, then the RIFF pad byte that keeps chunks word-aligned.
  ASSERT_EQ(bytes.size(), 1674u);
  EXPECT_EQ(bytes.back(), '\0');
  // The RIFF size 1666 is 40 + 1625 plus the pad byte.
  const std::string header = "RIFF" + Le32(1666) + "WAVEfmt " + Le32(20) + Le16(49) + Le16(1) + Le32(8000) +
                             Le32(1625) + Le16(65) + Le16(0) + Le16(2) + Le16(320) + "data" + Le32(1625);
  EXPECT_EQ(bytes.substr(0, 48), header);
}

TEST_F(GsmWaveTest, PartialBlocksWaitAndThePaddedLastBlockIsWrittenAtTheEnd) {
  const std::string path = folder_.File("partial.wav");
  SinkRef sink;
  CreateGsmWaveSink(path, sink);
  std::vector<Sample> tone = test::Sine(300, 8000, 400, 0x30000);
  // 319 samples are one short of a block, so only the header is on disk, with both sizes marked
  // unfinished.
  sink->write(tone.data(), 319);
  std::string open = test::ReadFileBytes(path);
  EXPECT_EQ(open.size(), 48u);
  EXPECT_EQ(FieldAt(open, 4, 4), kUnfinishedSize);
  EXPECT_EQ(FieldAt(open, 44, 4), kUnfinishedSize);
  // The 320th sample completes the first block, which is written at once.
  sink->write(tone.data() + 319, 1);
  EXPECT_EQ(test::ReadFileBytes(path).size(), 48u + 65u);
  sink->truncate(0);  // blocks once written stay
  // frames_written counts all 420 frames even after the truncate.
  sink->write(tone.data(), 100);
  EXPECT_EQ(sink->frames_written(), 420);
  // Releasing the sink finishes the file: the last 100 samples are zero-padded into a second block
  // and the sizes are filled in.
  sink = SinkRef();
  const std::string bytes = test::ReadFileBytes(path);
  EXPECT_EQ(bytes.size(), 48u + 130u);  // even: no pad
  EXPECT_EQ(FieldAt(bytes, 4, 4), 40u + 130u);
  EXPECT_EQ(FieldAt(bytes, 44, 4), 130u);

  const std::string small = Write(100, "small.wav");
  // 100 frames still make one padded 65-byte block.
  EXPECT_EQ(FieldAt(test::ReadFileBytes(small), 44, 4), 65u);
  const std::string empty = Write(0, "empty.wav");
  // With no frames, no block is written, so only the header remains.
  EXPECT_EQ(test::ReadFileBytes(empty).size(), 48u);
}

TEST_F(GsmWaveTest, SourceReadsItsBlocksAndSeeksLikeAFreshOpen) {
  const std::string path = Write(1000);  // 4 blocks: 1280 frames
  SourceRef source;
  OpenWaveSource(path, source);
  ASSERT_EQ(source->status(), kStreamOk);
  EXPECT_NE(dynamic_cast<GsmWaveSource*>(source.get()), nullptr);
  EXPECT_EQ(source->length(), 1280);
  EXPECT_EQ(source->rate(), 8000);
  // The peak bound is 0xfffe0 whatever the file holds.
  EXPECT_EQ(source->peak_bound(), 0xfffe0);

  // Odd-sized reads across block edges deliver the same as one read.
  const std::vector<Sample> whole = Read(*source, 1280);
  source->seek(0);
  std::vector<Sample> pieces;
  // The pieces add up to 1280, and several of them cross the block edges at 320, 640 and 960.
  for (const int piece : {1, 318, 2, 400, 559}) {
    const std::vector<Sample> part = Read(*source, piece);
    pieces.insert(pieces.end(), part.begin(), part.end());
  }
  EXPECT_EQ(pieces, whole);
  EXPECT_EQ(Read(*source, 5), std::vector<Sample>(5, 0)) << "past the end";
  // The position keeps advancing past the end: 1280 + 5.
  EXPECT_EQ(source->position(), 1285);

  SourceRef fresh;
  OpenWaveSource(path, fresh);
  source->seek(0);
  EXPECT_EQ(Read(*source, 700), Read(*fresh, 700));

  // Seeking to 500 decodes the block of frames 320-639 from a reset decoder.
  source->seek(500);
  EXPECT_EQ(source->position(), 500);
  const std::vector<Sample> from500 = Read(*source, 300);
  GsmDecoder decoder;
  std::string bytes = test::ReadFileBytes(path);
  Sample block[kGsmBlockSamples];
  DecodeBlock(decoder, reinterpret_cast<const unsigned char*>(bytes.data()) + 48 + 65, block);
  // Frame 500 is offset 180 in block 1, and the 140 samples up to frame 640 close that block.
  EXPECT_EQ(std::vector<Sample>(from500.begin(), from500.begin() + 140), std::vector<Sample>(block + 180, block + 320));
  // from500[200] is frame 700, already in block 2.
  EXPECT_NE(from500[200], 0) << "the next block follows";

  // Frames before the start read as zeros: 30 of them, then the first 10 real frames.
  source->seek(-30);
  const std::vector<Sample> early = Read(*source, 40);
  EXPECT_EQ(std::vector<Sample>(early.begin(), early.begin() + 30), std::vector<Sample>(30, 0));
  EXPECT_EQ(std::vector<Sample>(early.begin() + 30, early.end()), std::vector<Sample>(whole.begin(), whole.begin() + 10));

  source->seek(5000);
  EXPECT_EQ(Read(*source, 10), std::vector<Sample>(10, 0));
}

TEST_F(GsmWaveTest, LongFileReadInSmallPiecesMatchesItsBlocksDecodedInTurn) {
  // More blocks than the reader fetches at once, and a cut block at the end.
  const std::string path = Write(100 * kGsmBlockSamples);
  std::string bytes = test::ReadFileBytes(path);
  // With both sizes marked unfinished, the source must work out its length from the file size.
  bytes.replace(4, 4, Le32(kUnfinishedSize));
  bytes.replace(44, 4, Le32(kUnfinishedSize));
  // 40 bytes are less than one 65-byte block, so this cut block must not count.
  bytes.append(40, '\x55');
  test::WriteFileBytes(path, bytes);
  std::vector<Sample> expected(100 * kGsmBlockSamples);
  GsmDecoder decoder;
  for (int b = 0; b < 100; ++b) {
    DecodeBlock(decoder, reinterpret_cast<const unsigned char*>(bytes.data()) + 48 + b * kGsmBlockBytes,
                expected.data() + b * kGsmBlockSamples);
  }
  SourceRef source;
  OpenWaveSource(path, source);
  ASSERT_EQ(source->length(), 100 * kGsmBlockSamples);
  std::vector<Sample> pieces;
  // Reads in steps of 228 until at least 500 samples past the end, so the reads cross many block
  // edges and the end.
  while (pieces.size() < expected.size() + 500) {
    const std::vector<Sample> part = Read(*source, 228);  // the limiter's block at 8000 Hz
    pieces.insert(pieces.end(), part.begin(), part.end());
  }
  EXPECT_EQ(std::vector<Sample>(pieces.begin(), pieces.begin() + 32000), expected);
  // Everything after the last whole block reads as zeros.
  EXPECT_EQ(std::vector<Sample>(pieces.begin() + 32000, pieces.end()), std::vector<Sample>(pieces.size() - 32000, 0));

  // Seeking drops what was read ahead: block 70 from a reset decoder.
  source->seek(70 * kGsmBlockSamples + 3);
  GsmDecoder fresh;
  Sample block[kGsmBlockSamples];
  DecodeBlock(fresh, reinterpret_cast<const unsigned char*>(bytes.data()) + 48 + 70 * kGsmBlockBytes, block);
  EXPECT_EQ(Read(*source, 10), std::vector<Sample>(block + 3, block + 13));
}

TEST_F(GsmWaveTest, UnfinishedFileRunsToItsLastWholeBlock) {
  const std::string path = Write(1280);
  std::string bytes = test::ReadFileBytes(path);
  bytes.replace(4, 4, Le32(kUnfinishedSize));
  bytes.replace(44, 4, Le32(kUnfinishedSize));
  bytes.append(30, '\0');  // a cut block at the end does not count
  test::WriteFileBytes(path, bytes);
  SourceRef source;
  OpenWaveSource(path, source);
  // The 30 appended bytes are under a block, so the length stays at the 4 whole blocks.
  EXPECT_EQ(source->length(), 1280);
}

TEST_F(GsmWaveTest, DecodedAttachmentPumpsBackToPcmWithinFullScale) {
  // 4000 frames take 13 blocks, so the decoded length is 13 x 320 = 4160.
  const std::string path = Write(4000);
  SourceRef source;
  OpenWaveSource(path, source);
  test::Held<test::RecordingSink> pcm(8000, 1);
  ASSERT_EQ(Pump(nullptr, source, pcm.ref), kJobDone);
  ASSERT_EQ(pcm->samples.size(), 4160u);
  // Every sample pumped to the PCM sink must lie within kPcmFullScale.
  for (const Sample s : pcm->samples) ASSERT_LE(std::abs(s), kPcmFullScale);
  // The tone comes back at about its level.
  EXPECT_NEAR(PeakOf(pcm->samples.data() + 1000, 2000, 1), 0x30000, 0x30000 / 4);
}

TEST_F(GsmWaveTest, SinkThatCannotCreateItsFileIsUnusable) {
  SinkRef sink;
  // The folder does not exist, so the file cannot be created.
  CreateGsmWaveSink(folder_.File("missing/x.wav"), sink);
  EXPECT_FALSE(sink->usable());
  // Pumping into the unusable sink ends the job as failed.
  EXPECT_EQ(Pump(nullptr, MakeStream<test::VectorSource>(std::vector<Sample>(10), 8000, 1), sink), kJobFailed);
}

}  // namespace
}  // namespace quillo
