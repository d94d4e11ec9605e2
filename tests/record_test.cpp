#include "common/formats/record.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/temp_dir.h"

namespace vantorel {
namespace {

using testing::CurrentDirScope;
using testing::TempDir;

std::string bytesOf(const ConfigRecord& record) {
  return std::string(reinterpret_cast<const char*>(&record), RECORD_SIZE);
}

// The bytes of a record the editor has just created for node 001, laid out by
// hand: each default at its offset, everything else zero.
std::string defaultBytes() {
  std::string bytes(RECORD_SIZE, '\0');
  auto put = [&](std::size_t offset, const char* text) {
    std::memcpy(bytes.data() + offset, text, std::strlen(text));
  };
  put(0, "YOUR BBS NAME");
  put(25, "Carrier");
  put(41, "Dropper");
  put(67, "C:\\WC30");
  put(112, "C:\\WC30\\DISP\\HELLO9.BBS");
  put(157, "@78@");
  put(163, "@09@");
  put(169, "@0F@");
  put(175, "@09@");
  put(181, "@0B@");
  put(187, "@0C@");
  put(193, "001");
  put(197, "V 5.0");
  return bytes;
}

// 300 bytes that are never zero and differ from place to place.
std::string patternBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('!' + i % 90);
  return bytes;
}

class RecordFileTest : public ::testing::Test {
 protected:
  TempDir dir_;
  CurrentDirScope inDir_{dir_.path()};
  ConfigRecord record_{};
};

TEST(RecordTest, DefaultsFillTheTextFieldsVersionAndNodeAndNothingElse) {
  ConfigRecord record{};
  applyDefaults(record, "001");
  EXPECT_EQ(bytesOf(record), defaultBytes());
  EXPECT_EQ(configFileName("001"), "VANTOSET.001");
}

TEST(RecordTest, ASlotWithoutItsNulEndsAtTheSlotsEdge) {
  ConfigRecord record{};
  std::memset(&record, 'A', RECORD_SIZE);
  EXPECT_EQ(slotText(record.bbsName), std::string(25, 'A'));
  EXPECT_EQ(slotText(record.addOverlay), "AA");
  setSlot(record.nodeId, "12345");
  EXPECT_EQ(slotText(record.nodeId), "123");
  EXPECT_EQ(record.version[0], 'A');
}

TEST_F(RecordFileTest, OpenOrCreateTakesAnExistingFileAsItIsAndDefaultsOnlyANewOne) {
  const std::string pattern = patternBytes(300);
  struct Case {
    const char* what;
    bool exists;
    std::size_t fileSize;
    std::string record;  // expected bytes in memory
  };
  const Case cases[] = {
      {"missing", false, 0, defaultBytes()},
      {"empty", true, 0, std::string(RECORD_SIZE, '\0')},
      {"short", true, 100, pattern.substr(0, 100) + std::string(RECORD_SIZE - 100, '\0')},
      {"exact", true, RECORD_SIZE, pattern.substr(0, RECORD_SIZE)},
      {"longer", true, 300, pattern.substr(0, RECORD_SIZE)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink("VANTOSET.001");
    if (c.exists) dir_.write("VANTOSET.001", pattern.substr(0, c.fileSize));
    std::memset(&record_, 0x55, RECORD_SIZE);  // the record is zeroed first
    std::FILE* file = openOrCreateConfig("VANTOSET.001", "001", record_);
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_EQ(bytesOf(record_), c.record);
    EXPECT_EQ(dir_.read("VANTOSET.001"), pattern.substr(0, c.fileSize));
  }
}

TEST_F(RecordFileTest, FirstSaveOfANewFileWritesExactlyTheRecordWithZeroSpareBytes) {
  std::FILE* file = openOrCreateConfig("VANTOSET.001", "001", record_);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(saveRecord(file, record_, "001"), SaveResult::Saved);
  std::fclose(file);
  const std::string saved = dir_.read("VANTOSET.001");
  EXPECT_EQ(saved, defaultBytes());
  for (std::size_t spare : {111, 156, 162, 168, 174, 180, 186, 192}) {
    EXPECT_EQ(saved[spare], '\0') << "offset " << spare;
  }
}

TEST_F(RecordFileTest, SavingOverALongerFileKeepsItsTailAndStampsVersionAndNode) {
  std::string old = patternBytes(300);
  old.replace(193, 4, std::string("007\0", 4));
  old.replace(197, 6, std::string("V 4.2\0", 6));
  dir_.write("VANTOSET.001", old);
  std::FILE* file = openOrCreateConfig("VANTOSET.001", "001", record_);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(slotText(record_.version), "V 4.2");
  EXPECT_EQ(slotText(record_.nodeId), "007");
  setSlot(record_.bbsName, "NEW NAME                ");
  EXPECT_EQ(saveRecord(file, record_, "001"), SaveResult::Saved);
  std::fclose(file);

  std::string expected = old;
  expected.replace(0, 25, std::string("NEW NAME                \0", 25));
  expected.replace(193, 4, std::string("001\0", 4));
  expected.replace(197, 6, std::string("V 5.0\0", 6));
  EXPECT_EQ(dir_.read("VANTOSET.001"), expected);
}

TEST_F(RecordFileTest, AFileThatCanBeNeitherOpenedNorCreatedGivesNoStream) {
  dir_.makeDir("VANTOSET.001");
  errno = 0;
  EXPECT_EQ(openOrCreateConfig("VANTOSET.001", "001", record_), nullptr);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(openOrCreateConfig("NODIR\\VANTOSET.002", "002", record_), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(dir_.exists("NODIR"));
}

TEST_F(RecordFileTest, SaveReportsWhichStepFailedWithTheSystemsError) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::FILE* pipeFile = fdopen(fds[1], "w");
  errno = 0;
  EXPECT_EQ(saveRecord(pipeFile, record_, "001"), SaveResult::SeekFailed);
  EXPECT_EQ(errno, ESPIPE);
  std::fclose(pipeFile);
  close(fds[0]);

  std::FILE* full = std::fopen("/dev/full", "r+");
  ASSERT_NE(full, nullptr);
  errno = 0;
  EXPECT_EQ(saveRecord(full, record_, "001"), SaveResult::WriteFailed);
  EXPECT_EQ(errno, ENOSPC);
  std::fclose(full);
}

TEST_F(RecordFileTest, ListerLoadReadsTheRecordOrGivesNoStream) {
  errno = 0;
  EXPECT_EQ(loadConfig("VANTOSET.001", record_), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(dir_.exists("VANTOSET.001"));

  dir_.write("VANTOSET.001", defaultBytes().substr(0, 150));
  std::FILE* file = loadConfig("VANTOSET.001", record_);
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  EXPECT_EQ(bytesOf(record_), defaultBytes().substr(0, 150) + std::string(55, '\0'));
}

TEST_F(RecordFileTest, TheFileIsFoundInAnyLetterCaseButTheExactNameWins) {
  dir_.write("vantoset.001", defaultBytes());
  std::FILE* file = loadConfig("VANTOSET.001", record_);
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  EXPECT_EQ(slotText(record_.bbsName), "YOUR BBS NAME");

  file = openOrCreateConfig("VANTOSET.001", "001", record_);
  ASSERT_NE(file, nullptr);
  setSlot(record_.bbsName, "SAVED");
  EXPECT_EQ(saveRecord(file, record_, "001"), SaveResult::Saved);
  std::fclose(file);
  EXPECT_FALSE(dir_.exists("VANTOSET.001"));
  EXPECT_EQ(dir_.read("vantoset.001").substr(0, 6), std::string("SAVED\0", 6));

  dir_.write("VANTOSET.001", "EXACT");
  file = loadConfig("VANTOSET.001", record_);
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  EXPECT_EQ(slotText(record_.bbsName), "EXACT");
}

}  // namespace
}  // namespace vantorel
