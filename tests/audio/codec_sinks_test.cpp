// The MP3 and Opus sinks, read back by the strict readers that quillo-tool
// info uses (independent decoders check the same files in
// codecs_interop_test.py), and the readers' refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "audio/attachment_format.h"
#include "audio/mp3_info.h"
#include "audio/mp3_sink.h"
#include "audio/ogg_opus_info.h"
#include "audio/opus_sink.h"
#include "tests/audio/audio_test_support.h"
#include "tests/support/temp_home.h"

namespace quillo {
namespace {

std::vector<unsigned char> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CodecSinksTest : public ::testing::Test {
 protected:
  // `frames` samples of a speech-level tone at `rate`, written through the
  // format's sink in blocks of at most 8192 frames, finished.
  std::vector<unsigned char> Encode(AttachmentFormat format, std::int32_t rate, int frames,
                                    const EncodedTags& tags = {}) {
    const std::string path = folder_.File(std::string("out") + AttachmentExtension(format));
    SinkRef sink;
    CreateAttachmentSink(format, path, rate, tags, sink);
    EXPECT_TRUE(sink->usable());
    EXPECT_EQ(sink->rate(), rate);
    std::vector<Sample> tone = test::Sine(300, rate, frames, 0x30000);
    for (int done = 0; done < frames; done += kMaxBlockFrames) {
      sink->write(tone.data() + done, std::min(kMaxBlockFrames, frames - done));
    }
    EXPECT_EQ(sink->frames_written(), frames);
    EXPECT_TRUE(FinishAttachmentSink(*sink));
    return Bytes(path);
  }

  test::TempFolder folder_;
};

struct Case {
  std::int32_t rate;
  int frames;
};
// Empty, shorter than one codec frame, one 8192-frame block, several blocks with a remainder.
constexpr Case kCases[] = {{16000, 0}, {16000, 100}, {16000, 8192}, {16000, 40000}, {8000, 0}, {8000, 100}, {8000, 20000}};

TEST_F(CodecSinksTest, Mp3IsMpeg2MonoWithAnInfoFrameThatGivesTheExactLength) {
  for (const Case c : kCases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.frames << " frames");
    const auto bytes = Encode(AttachmentFormat::kMp3, c.rate, c.frames);
    std::string why;
    const auto info = ReadMp3Info(bytes, &why);
    ASSERT_TRUE(info) << why;
    EXPECT_EQ(info->version, 2);
    EXPECT_EQ(info->rate, 16000);  // 8000 Hz input is raised: 8000 Hz would be MPEG-2.5
    EXPECT_EQ(info->channels, 1);
    EXPECT_TRUE(info->infoFrame);
    EXPECT_GT(info->encoderDelay, 0);
    // LAME's delay and padding trim the frames to exactly the input, at the stream's rate;
    // an empty input that LAME resamples still gives its resampler's 2 ms.
    const std::int64_t expected = static_cast<std::int64_t>(c.frames) * 16000 / c.rate;
    if (c.rate == 16000 || c.frames > 0) {
      EXPECT_EQ(info->samples, expected);
    } else {
      EXPECT_LE(info->samples, 32);
    }
    if (c.frames >= 20000) {
      EXPECT_GE(info->bitRateKbps, 24);
      EXPECT_LE(info->bitRateKbps, 40);
    }
  }
}

TEST_F(CodecSinksTest, OpusIsMonoAndItsEndGranuleLessPreSkipIsTheLength) {
  for (const Case c : kCases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.frames << " frames");
    const auto bytes = Encode(AttachmentFormat::kOpus, c.rate, c.frames);
    std::string why;
    const auto info = ReadOggOpusInfo(bytes, &why);
    ASSERT_TRUE(info) << why;
    EXPECT_EQ(info->channels, 1);
    EXPECT_EQ(info->inputRate, static_cast<std::uint32_t>(c.rate));
    EXPECT_GT(info->preSkip, 0);
    EXPECT_EQ(info->samples(), static_cast<std::int64_t>(c.frames) * kOpusClockRate / c.rate);
  }
}

TEST_F(CodecSinksTest, TagsCarryTheTitleAndTheRecordingTime) {
  const EncodedTags tags{kVoiceMessageTitle, "2007-02-09", "09:14:05"};
  const std::vector<unsigned char> id3 = Id3v2Tag(tags);
  const std::string text(id3.begin(), id3.end());
  ASSERT_EQ(text.substr(0, 5), std::string("ID3\3\0", 5));
  EXPECT_NE(text.find(std::string("TIT2\0\0\0\x15\0\0\0Quillo Voice Message", 31)), std::string::npos);
  EXPECT_NE(text.find(std::string("TYER\0\0\0\5\0\0\0002007", 15)), std::string::npos);
  EXPECT_NE(text.find(std::string("TDAT\0\0\0\5\0\0\0000902", 15)), std::string::npos);
  EXPECT_NE(text.find(std::string("TIME\0\0\0\5\0\0\0000914", 15)), std::string::npos);
  // The size field counts the frames after the 10-byte header, seven bits a byte.
  EXPECT_EQ(static_cast<std::size_t>((id3[6] << 21) | (id3[7] << 14) | (id3[8] << 7) | id3[9]), id3.size() - 10);

  const auto mp3 = Encode(AttachmentFormat::kMp3, 16000, 1000, tags);
  EXPECT_TRUE(std::equal(id3.begin(), id3.end(), mp3.begin()));
  const auto opus = Encode(AttachmentFormat::kOpus, 16000, 1000, tags);
  const std::string ogg(opus.begin(), opus.end());
  EXPECT_NE(ogg.find("TITLE=Quillo Voice Message"), std::string::npos);
  EXPECT_NE(ogg.find("DATE=2007-02-09T09:14:05"), std::string::npos);
}

TEST_F(CodecSinksTest, SinksThatCannotBeMadeAreUnusable) {
  const std::string missing = folder_.File("no/such/folder/out");
  for (AttachmentFormat format : {AttachmentFormat::kGsm, AttachmentFormat::kMp3, AttachmentFormat::kOpus}) {
    SinkRef sink;
    CreateAttachmentSink(format, missing, 16000, {}, sink);
    EXPECT_FALSE(sink->usable()) << AttachmentFormatName(format);
  }
  SinkRef mp3;
  CreateMp3Sink(folder_.File("cd.mp3"), 44100, {}, mp3);  // an MPEG-1 rate: not what the sink writes
  EXPECT_FALSE(mp3->usable());
}

TEST(AttachmentFormatTest, NamesExtensionsAndRates) {
  EXPECT_EQ(ParseAttachmentFormat("MP3"), AttachmentFormat::kMp3);
  EXPECT_EQ(ParseAttachmentFormat("opus"), AttachmentFormat::kOpus);
  EXPECT_EQ(ParseAttachmentFormat("gsm"), AttachmentFormat::kGsm);
  EXPECT_EQ(ParseAttachmentFormat("ogg"), std::nullopt);
  EXPECT_EQ(AttachmentFormatOrDefault(""), AttachmentFormat::kGsm);
  EXPECT_EQ(AttachmentFormatOrDefault("flac"), AttachmentFormat::kGsm);
  EXPECT_EQ(AttachmentFormatOfPath("/tmp/a.b/OUT.OPUS"), AttachmentFormat::kOpus);
  EXPECT_EQ(AttachmentFormatOfPath("x.mp3"), AttachmentFormat::kMp3);
  EXPECT_EQ(AttachmentFormatOfPath("x.wav"), AttachmentFormat::kGsm);
  EXPECT_EQ(AttachmentFormatOfPath("/tmp/a.mp3/out"), std::nullopt);
  EXPECT_STREQ(AttachmentExtension(AttachmentFormat::kOpus), ".opus");

  EXPECT_EQ(RecordingRateFor(AttachmentFormat::kGsm), 8000);
  EXPECT_EQ(RecordingRateFor(AttachmentFormat::kMp3), 16000);
  EXPECT_EQ(RecordingRateFor(AttachmentFormat::kOpus), 16000);
  EXPECT_EQ(AttachmentRateFor(AttachmentFormat::kGsm, 44100), 8000);
  EXPECT_EQ(AttachmentRateFor(AttachmentFormat::kMp3, 44100), 16000);
  EXPECT_EQ(AttachmentRateFor(AttachmentFormat::kOpus, 16000), 16000);
  EXPECT_EQ(AttachmentRateFor(AttachmentFormat::kOpus, 8000), 8000);
  EXPECT_EQ(AttachmentRateFor(AttachmentFormat::kMp3, 11025), 8000);
  EXPECT_EQ(Mp3StreamRate(8000), 16000);
  EXPECT_EQ(Mp3StreamRate(12000), 24000);
  EXPECT_EQ(Mp3StreamRate(44100), 0);
}

TEST_F(CodecSinksTest, Mp3ReaderRefusesCutAndDamagedFiles) {
  const auto good = Encode(AttachmentFormat::kMp3, 16000, 16000);
  ASSERT_TRUE(ReadMp3Info(good));
  const std::size_t tag = Id3v2Tag({}).size();
  // Any cut inside the tag or a frame leaves something that is not a whole file.
  for (std::size_t cut : {std::size_t{3}, tag - 1, tag + 2, tag + 200, good.size() - 1}) {
    std::string why;
    EXPECT_FALSE(ReadMp3Info(std::span(good).first(cut), &why)) << cut;
    EXPECT_FALSE(why.empty());
  }
  auto broken = good;
  broken[tag + 1] = 0xf5;  // layer II
  EXPECT_FALSE(ReadMp3Info(broken));
  broken = good;
  broken[9] = 0x80;  // not a seven-bit size byte
  EXPECT_FALSE(ReadMp3Info(broken));
  broken = good;
  broken.push_back(0);  // trailing junk
  EXPECT_FALSE(ReadMp3Info(broken));
  // An ID3v1 tag at the end is allowed.
  broken = good;
  const char v1[] = "TAG";
  broken.insert(broken.end(), v1, v1 + 3);
  broken.resize(good.size() + 128, 0);
  EXPECT_TRUE(ReadMp3Info(broken));
  EXPECT_FALSE(ReadMp3Info(std::span<const unsigned char>()));
}

TEST_F(CodecSinksTest, OggReaderRefusesCutDamagedAndForeignFiles) {
  const auto good = Encode(AttachmentFormat::kOpus, 16000, 16000);
  ASSERT_TRUE(ReadOggOpusInfo(good));
  for (std::size_t cut : {std::size_t{10}, std::size_t{30}, good.size() / 2, good.size() - 1}) {
    std::string why;
    EXPECT_FALSE(ReadOggOpusInfo(std::span(good).first(cut), &why)) << cut;
    EXPECT_FALSE(why.empty());
  }
  auto broken = good;
  broken[good.size() - 1] ^= 1;  // the last page's checksum no longer holds
  std::string why;
  EXPECT_FALSE(ReadOggOpusInfo(broken, &why));
  EXPECT_NE(why.find("checksum"), std::string::npos) << why;
  broken = good;
  broken[28] = 'X';  // "XpusHead"; the page checksum is made to hold again
  std::memset(broken.data() + 22, 0, 4);
  const std::uint32_t crc = OggChecksum(std::span(broken).first(28 + 19));
  for (int i = 0; i < 4; ++i) broken[22 + i] = static_cast<unsigned char>(crc >> (8 * i));
  EXPECT_FALSE(ReadOggOpusInfo(broken, &why));
  EXPECT_NE(why.find("OpusHead"), std::string::npos) << why;
  broken = good;
  broken.insert(broken.end(), good.begin(), good.end());  // a second stream chained on
  EXPECT_FALSE(ReadOggOpusInfo(broken));
}

TEST(OggChecksumTest, MatchesTheKnownValue) {
  // The CRC-32/MPEG-2 style check value without the final inversion and init 0: "123456789".
  const std::string text = "123456789";
  EXPECT_EQ(OggChecksum(std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size())), 0x89a1897fu);
}

}  // namespace
}  // namespace quillo
