/*
 * Tests the spool's record encoding and the SpoolFile operations on a temporary folder. These
 * cover append, reading the head record, removal, the startup check, locking and the worker claim.
 * Expected file contents are built from header and record bytes made by the test support helpers,
 * then compared byte for byte with the file. A header holds a format, a start counter and a record
 * size, followed by fixed-size records. Tests write files directly with SetContent to set up cut,
 * foreign or invalid spools.
 */
#include "mail/spool_file.h"

#include <unistd.h>

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mail/spool_record.h"
#include "tests/mail/spool_test_support.h"
#include "tests/support/temp_home.h"

namespace quillo {
namespace {

using Startup = SpoolFile::Startup;

using test::PathExists;

// Format 1 and a record size of 484 unless stated otherwise.
std::string Header(std::uint16_t counter, std::uint16_t format = 1) { return test::HeaderBytes(counter, format); }
std::string Bytes(const SpoolRecord& record) { return test::RecordBytes(record); }
SpoolRecord Rec(int n) { return test::NumberedRecord(n); }

TEST(SpoolRecordTest, LayoutIsLittleEndianUtf16AtFixedOffsets) {
  // Little-endian fields: format 1 in two bytes, counter 2 in two bytes, and record size 484
  // (0x1E4) in four bytes.
  EXPECT_EQ(Header(2), std::string("\x01\x00\x02\x00\xe4\x01\x00\x00", 8));
  // The UTF-8 "é" (C3 A9) must become the single UTF-16 unit E9 00.
  const std::string bytes = Bytes({"/a/\xc3\xa9.wav", "x@y.org"});
  ASSERT_EQ(bytes.size(), 484u);
  EXPECT_EQ(bytes.substr(0, 4), std::string(4, '\0'));
  // The first 4 bytes are zero, and the path starts at offset 4 as UTF-16LE. The recipients start
  // at offset 244, so each string gets 240 bytes, or 120 units including its terminator.
  EXPECT_EQ(bytes.substr(4, 16), std::string("/\0a\0/\0\xe9\0.\0w\0a\0v\0", 16));
  EXPECT_EQ(bytes.substr(20, 2), std::string(2, '\0'));  // terminator
  // Everything after the recipients' terminator, from offset 262 to 484, is zero.
  EXPECT_EQ(bytes.substr(244, 16), std::string("x\0@\0y\0.\0o\0r\0g\0\0\0", 16));
  EXPECT_EQ(bytes.find_first_not_of('\0', 262), std::string::npos);
}

// The emoji needs a surrogate pair and must survive the round trip.
TEST(SpoolRecordTest, RoundTripAndUnterminatedStringsCutAt119) {
  const SpoolRecord record{"/Send Spool/\xf0\x9f\x8e\xa4 memo.wav", "a@x.org,b@y.org"};  // a surrogate pair
  SpoolRecordBytes bytes = EncodeSpoolRecord(record);
  const SpoolRecord back = DecodeSpoolRecord(bytes);
  EXPECT_EQ(back.audioPath, record.audioPath);
  EXPECT_EQ(back.recipients, record.recipients);

  // With every unit set to 'z', neither string has a terminator, so decoding stops at 119
  // characters, one unit short of the 120-unit field.
  for (std::size_t i = 4; i < bytes.size(); i += 2) bytes[i] = 'z', bytes[i + 1] = 0;  // no terminators at all
  const SpoolRecord cut = DecodeSpoolRecord(bytes);
  EXPECT_EQ(cut.audioPath, std::string(119, 'z'));
  EXPECT_EQ(cut.recipients, std::string(119, 'z'));
}

// Up to 119 UTF-16 units fit. 60 emoji make 120 units and are refused even though they are only 60
// characters. An embedded NUL is refused too.
TEST(SpoolRecordTest, StringsThatDoNotFitAreRefusedNotCut) {
  const std::string emoji = "\xf0\x9f\x8e\xa4";  // two UTF-16 units
  const struct {
    SpoolRecord record;
    bool fits;
  } cases[] = {
      {{std::string(119, 'p'), "a@x.org"}, true},
      {{std::string(120, 'p'), "a@x.org"}, false},
      {{"/p.wav", std::string(119, 'r')}, true},
      {{"/p.wav", std::string(120, 'r')}, false},
      {{[&] { std::string s; for (int i = 0; i < 60; ++i) s += emoji; return s; }(), "a@x.org"}, false},
      {{std::string("/p\0.wav", 7), "a@x.org"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SpoolRecordProblem(c.record).empty(), c.fits) << c.record.audioPath.size() << " " << c.record.recipients;
  }
}

class SpoolFileTest : public testing::Test {
 protected:
  std::string Content() const { return test::ReadFileBytes(spool_.path()); }
  void SetContent(const std::string& bytes) const { test::WriteFileBytes(spool_.path(), bytes); }

  test::TempFolder folder_;
  // Built after folder_, which it depends on, because members are initialised in declaration
  // order.
  SpoolFile spool_{folder_.File("qusend.lst")};
};

// A new file starts with counter 0. Appending to an existing file keeps its counter, here 1, and
// no .new file remains afterwards.
TEST_F(SpoolFileTest, AppendStartsAFileAndKeepsTheCounterOfOneThatExists) {
  ASSERT_EQ(spool_.Append(Rec(1)), SpoolFile::AppendResult::kAppended);
  EXPECT_EQ(Content(), Header(0) + Bytes(Rec(1)));
  SetContent(Header(1) + Bytes(Rec(1)));
  ASSERT_EQ(spool_.Append(Rec(2)), SpoolFile::AppendResult::kAppended);
  EXPECT_EQ(Content(), Header(1) + Bytes(Rec(1)) + Bytes(Rec(2)));
  EXPECT_FALSE(PathExists(spool_.path() + ".new"));
}

TEST_F(SpoolFileTest, AppendDropsACutRecordAndReplacesAForeignFile) {
  // The 100 trailing bytes, less than one record, are dropped when the file is rewritten.
  SetContent(Header(0) + Bytes(Rec(1)) + std::string(100, 'x'));
  spool_.Append(Rec(2));
  EXPECT_EQ(Content(), Header(0) + Bytes(Rec(1)) + Bytes(Rec(2)));
  // A file with format 2, a record size of 480, or a header too short to read is replaced by a
  // fresh file holding only the new record.
  for (const std::string& foreign : {Header(0, 2) + Bytes(Rec(1)), test::HeaderBytes(0, 1, 480), std::string("\x01\x00", 2)}) {
    SetContent(foreign);
    spool_.Append(Rec(3));
    EXPECT_EQ(Content(), Header(0) + Bytes(Rec(3)));
  }
}

TEST_F(SpoolFileTest, TheHeadRecordAndCutFiles) {
  SpoolRecordBytes head{};
  const SpoolLock lock = spool_.Lock();
  ASSERT_TRUE(lock.held());
  // Both a missing file and a header with no records give kNone.
  EXPECT_EQ(spool_.ReadHead(lock, head), SpoolFile::Head::kNone);  // no file
  SetContent(Header(0));
  EXPECT_EQ(spool_.ReadHead(lock, head), SpoolFile::Head::kNone);
  SetContent(Header(0) + Bytes(Rec(1)) + Bytes(Rec(2)));
  ASSERT_EQ(spool_.ReadHead(lock, head), SpoolFile::Head::kRecord);
  EXPECT_EQ(DecodeSpoolRecord(head).audioPath, Rec(1).audioPath);
  // Bytes after the header that are not a whole record give kTruncated, and the file is deleted.
  SetContent(Header(0) + std::string(200, 'x'));
  EXPECT_EQ(spool_.ReadHead(lock, head), SpoolFile::Head::kTruncated);
  EXPECT_FALSE(PathExists(spool_.path()));
}

TEST_F(SpoolFileTest, RemovingARecordKeepsTheOthersInOrderUnderAFreshHeader) {
  SetContent(Header(1) + Bytes(Rec(1)) + Bytes(Rec(2)) + Bytes(Rec(3)));
  const SpoolRecordBytes middle = EncodeSpoolRecord(Rec(2));
  // The rewritten file gets a header with counter 0, although the old counter was 1.
  EXPECT_EQ(spool_.RemoveRecord(middle), SpoolFile::Removal::kRemoved);
  EXPECT_EQ(Content(), Header(0) + Bytes(Rec(1)) + Bytes(Rec(3)));
  // Gone already: nothing changes.
  EXPECT_EQ(spool_.RemoveRecord(middle), SpoolFile::Removal::kHeadChanged);
  EXPECT_EQ(Content(), Header(0) + Bytes(Rec(1)) + Bytes(Rec(3)));
  EXPECT_EQ(spool_.RemoveRecord(EncodeSpoolRecord(Rec(1))), SpoolFile::Removal::kRemoved);
  EXPECT_EQ(Content(), Header(0) + Bytes(Rec(3)));

  // The last whole record, followed by a cut one, empties the file.
  SetContent(Header(0) + Bytes(Rec(3)) + std::string(100, 'x'));
  // The trailing cut bytes are dropped along with the record. The file stays but is fully empty,
  // without even a header.
  EXPECT_EQ(spool_.RemoveRecord(EncodeSpoolRecord(Rec(3))), SpoolFile::Removal::kRemoved);
  EXPECT_TRUE(PathExists(spool_.path()));
  EXPECT_EQ(Content(), "");
  // Removing from an empty file reports kHeadChanged.
  EXPECT_EQ(spool_.RemoveRecord(middle), SpoolFile::Removal::kHeadChanged);
}

// Each start raises the counter by one. At a counter of 2 or more (2 and 7 here) the head record
// fails and the rest stay under counter 0, and a lone record leaves an empty file. A header with
// no records is removed at counter 2 but kept and raised at 0. Trailing partial bytes are kept as
// they are. A bad format, a wrong record size, a too-short header, or an empty file removes the
// file.
TEST_F(SpoolFileTest, StartupCheckRaisesTheCounterOrRemovesTheFile) {
  const std::string records = Bytes(Rec(1)) + Bytes(Rec(2));
  const struct {
    std::string content;
    Startup outcome;
    std::string after;  // "-" when the file must be gone
  } cases[] = {
      {Header(0) + records, Startup::kKept, Header(1) + records},
      {Header(1) + records, Startup::kKept, Header(2) + records},
      // At the limit only the head record goes (to "Failed"); the others stay under a reset counter.
      {Header(2) + records, Startup::kHeadFailedAtLimit, Header(0) + Bytes(Rec(2))},
      {Header(7) + Bytes(Rec(1)), Startup::kHeadFailedAtLimit, ""},
      {Header(2), Startup::kRemovedEmpty, "-"},
      {Header(0), Startup::kKept, Header(1)},
      {Header(0) + Bytes(Rec(1)) + "xyz", Startup::kKept, Header(1) + Bytes(Rec(1)) + "xyz"},
      {Header(0, 2) + records, Startup::kRemovedInvalid, "-"},
      {test::HeaderBytes(0, 1, 242) + records, Startup::kRemovedInvalid, "-"},
      {std::string("\x01\x00\x00", 3), Startup::kRemovedInvalid, "-"},
      {"", Startup::kRemovedEmpty, "-"},
  };
  for (const auto& c : cases) {
    SetContent(c.content);
    const SpoolFile::StartupResult result = spool_.StartupCheck();
    EXPECT_EQ(result.outcome, c.outcome) << testing::PrintToString(c.content.substr(0, 8));
    if (c.after == "-") {
      EXPECT_FALSE(PathExists(spool_.path()));
    } else {
      EXPECT_EQ(Content(), c.after);
    }
  }
  // After the empty-file case removes the spool, the check reports kMissing.
  EXPECT_EQ(spool_.StartupCheck().outcome, Startup::kMissing);
  EXPECT_FALSE(PathExists(spool_.path()));  // the check makes no file
}

TEST_F(SpoolFileTest, StartupCheckLeavesASpoolBeingDeliveredAlone) {
  SetContent(Header(2) + Bytes(Rec(1)));
  File claim = spool_.TryClaimWorker();
  ASSERT_TRUE(claim.valid());
  // While a worker claim is held, the check changes nothing, so the counter stays at 2.
  EXPECT_EQ(spool_.StartupCheck().outcome, Startup::kWorkerActive);
  EXPECT_EQ(Content(), Header(2) + Bytes(Rec(1)));
}

TEST_F(SpoolFileTest, TheLockAndTheWorkerClaimExcludeOtherHolders) {
  {
    const SpoolLock lock = spool_.Lock();
    ASSERT_TRUE(lock.held());
    // A second SpoolFile object on the same path cannot take the lock while the first holds it.
    // Once that lock leaves scope, Lock(0) succeeds.
    EXPECT_FALSE(SpoolFile(spool_.path()).Lock(0).held());
  }
  EXPECT_TRUE(spool_.Lock(0).held());

  EXPECT_FALSE(spool_.WorkerActive());
  // Only one claim is valid at a time, and closing the claimed File frees it for the next claim.
  File claim = spool_.TryClaimWorker();
  ASSERT_TRUE(claim.valid());
  EXPECT_TRUE(spool_.WorkerActive());
  EXPECT_FALSE(spool_.TryClaimWorker().valid());
  claim.Close();
  EXPECT_TRUE(spool_.TryClaimWorker().valid());
}

// A stale .new file is not read as spool data. Append overwrites it and leaves no .new behind.
TEST_F(SpoolFileTest, ALeftOverTemporaryFileIsNeitherReadNorInTheWay) {
  SetContent(Header(0) + Bytes(Rec(1)));
  test::WriteFileBytes(spool_.path() + ".new", "half-written garbage");
  EXPECT_EQ(spool_.Append(Rec(2)), SpoolFile::AppendResult::kAppended);
  EXPECT_EQ(Content(), Header(0) + Bytes(Rec(1)) + Bytes(Rec(2)));
  EXPECT_FALSE(PathExists(spool_.path() + ".new"));
}

}  // namespace
}  // namespace quillo
