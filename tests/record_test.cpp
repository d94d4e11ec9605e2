/*
 * Checks how the editor's configuration record is laid out, opened, saved and loaded, by comparing
 * raw bytes instead of single fields. Expected contents come from two builders, one giving the
 * default record laid out by hand and the other a pattern without zero bytes; a save is then
 * judged by the bytes, inode, mode and directory entries it leaves. The file tests share a fixture
 * that makes a temporary directory the current one, so the bare names given to the code under test
 * and the names given to the directory helper mean the same file. Tests that need a process-wide
 * limit or another user's identity save in a forked child, and the parent checks the file after
 * waiting for it.
 */
#include "common/formats/record.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "support/temp_dir.h"

namespace vantorel {
namespace {

using testing::CurrentDirScope;
using testing::TempDir;

// The explicit length keeps embedded NULs and spare bytes in the string, so comparing two results
// compares whole records, not just their text up to the first NUL.
std::string bytesOf(const ConfigRecord& record) {
  return std::string(reinterpret_cast<const char*>(&record), RECORD_SIZE);
}

// The bytes of a record the editor has just created for node 001, laid out by
// hand: each default at its offset, everything else zero.
std::string defaultBytes() {
  std::string bytes(RECORD_SIZE, '\0');
  // Copies the text without its NUL; the zero fill above supplies the terminator. The offsets must
  // stay those of the record's fields, since nothing here is taken from the struct.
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
  // The values run from '!' (33) to 'z' (122) and repeat after 90 bytes: byte 89 is 'z', byte 90
  // is '!' again. A shift by anything but a multiple of 90 therefore shows in a comparison, and so
  // does a stray zero.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('!' + i % 90);
  return bytes;
}

// Member order matters: inDir_ is built from dir_'s path, so dir_ must be declared first, and it
// is then also destroyed last. Each test gets a fresh fixture, and so a zeroed record_.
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

// Filling the record with 'A' leaves no NUL anywhere, so a reader that ran past a slot would
// return too much text. Writing is bounded as well: "12345" in the four-byte node slot at 193 is
// cut to "123" and a NUL, and the version at 197 keeps its 'A'.
TEST(RecordTest, ASlotWithoutItsNulEndsAtTheSlotsEdge) {
  ConfigRecord record{};
  std::memset(&record, 'A', RECORD_SIZE);
  EXPECT_EQ(slotText(record.bbsName), std::string(25, 'A'));
  EXPECT_EQ(slotText(record.addOverlay), "AA");
  setSlot(record.nodeId, "12345");
  EXPECT_EQ(slotText(record.nodeId), "123");
  EXPECT_EQ(record.version[0], 'A');
}

// An empty file that exists is not a new one: it gives an all-zero record, while a missing one
// gives the defaults. In either case opening puts no record bytes on disk; that waits for the
// first save.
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
    // In the short case, bytes 100 to 204 are not read from the file, so a record that had not
    // been cleared would still hold 0x55 there.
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
  EXPECT_EQ(saveRecord(file, "VANTOSET.001", record_, "001"), SaveResult::Saved);
  std::fclose(file);
  const std::string saved = dir_.read("VANTOSET.001");
  EXPECT_EQ(saved, defaultBytes());
  // Each of these offsets lies just before the next field, as 111 does before the path at 112. The
  // comparison above covers them already; the loop names the offset when one is wrong.
  for (std::size_t spare : {111, 156, 162, 168, 174, 180, 186, 192}) {
    EXPECT_EQ(saved[spare], '\0') << "offset " << spare;
  }
}

TEST_F(RecordFileTest, SavingOverALongerFileKeepsItsTailAndStampsVersionAndNode) {
  std::string old = patternBytes(300);
  // The length of 4 is needed to put the NUL in too. Without it the string would end at "007", and
  // replacing four bytes by three would shift all that follows.
  old.replace(193, 4, std::string("007\0", 4));
  old.replace(197, 6, std::string("V 4.2\0", 6));
  dir_.write("VANTOSET.001", old);
  std::FILE* file = openOrCreateConfig("VANTOSET.001", "001", record_);
  ASSERT_NE(file, nullptr);
  // Opening leaves the old version and node as they were read; they are stamped by the save.
  EXPECT_EQ(slotText(record_.version), "V 4.2");
  EXPECT_EQ(slotText(record_.nodeId), "007");
  setSlot(record_.bbsName, "NEW NAME                ");
  EXPECT_EQ(saveRecord(file, "VANTOSET.001", record_, "001"), SaveResult::Saved);
  std::fclose(file);

  // The name's 24 characters and NUL fill its 25-byte slot, trailing spaces kept. Bytes 205 to 299
  // lie beyond the record and must come through unchanged.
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
  // ENOENT shows that the backslash is taken as a directory separator. As an ordinary character it
  // would be part of a file name that could be created here.
  EXPECT_EQ(openOrCreateConfig("NODIR\\VANTOSET.002", "002", record_), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(dir_.exists("NODIR"));
}

TEST_F(RecordFileTest, SaveReportsWhichStepFailedWithTheSystemsError) {
  // A pipe cannot seek, so the save fails at its first step. /dev/full below accepts the seek and
  // refuses the data, which separates the two results.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::FILE* pipeFile = fdopen(fds[1], "w");
  errno = 0;
  EXPECT_EQ(saveRecord(pipeFile, "VANTOSET.001", record_, "001"), SaveResult::SeekFailed);
  EXPECT_EQ(errno, ESPIPE);
  // This closes fds[1] as well, which belongs to the stream since fdopen; the read end still has
  // to be closed by itself.
  std::fclose(pipeFile);
  close(fds[0]);

  std::FILE* full = std::fopen("/dev/full", "r+");
  ASSERT_NE(full, nullptr);
  errno = 0;
  // A record of 205 bytes can sit in the stream's buffer, so the error must be brought out before
  // the save returns and not be left for fclose.
  EXPECT_EQ(saveRecord(full, "VANTOSET.001", record_, "001"), SaveResult::WriteFailed);
  EXPECT_EQ(errno, ENOSPC);
  std::fclose(full);
}

TEST_F(RecordFileTest, ListerLoadReadsTheRecordOrGivesNoStream) {
  std::FILE* file = nullptr;
  errno = 0;
  EXPECT_EQ(loadConfig("VANTOSET.001", record_, file), LoadResult::OpenFailed);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(dir_.exists("VANTOSET.001"));

  // A short file counts as loaded: 150 bytes from the file and 55 zeros make up the 205 of the
  // record. After a successful load the caller closes the stream.
  dir_.write("VANTOSET.001", defaultBytes().substr(0, 150));
  ASSERT_EQ(loadConfig("VANTOSET.001", record_, file), LoadResult::Loaded);
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  EXPECT_EQ(bytesOf(record_), defaultBytes().substr(0, 150) + std::string(55, '\0'));
}

// A stream whose reads give 10 bytes, then fail with EIO.
std::FILE* failingStream() {
  cookie_io_functions_t io{};
  io.read = [](void* cookie, char* buffer, std::size_t size) -> ssize_t {
    int& calls = *static_cast<int*>(cookie);
    if (calls++ > 0) {
      errno = EIO;
      return -1;
    }
    const std::size_t part = size < 10 ? size : 10;
    std::memset(buffer, 'R', part);
    return static_cast<ssize_t>(part);
  };
  // Static because the stream goes on using the counter after this function has returned. It is
  // shared between calls and reset on each, so use one such stream at a time.
  static int calls;
  calls = 0;
  return fopencookie(&calls, "r", io);
}

TEST_F(RecordFileTest, AFailedReadIsReportedByTheStreamAndByTheListerLoad) {
  std::FILE* stream = failingStream();
  ASSERT_NE(stream, nullptr);
  errno = 0;
  // The 10 bytes that arrived before the error are still counted, so the count alone looks like a
  // short file; ferror is what tells the two apart.
  EXPECT_EQ(readRecord(stream, record_), 10u);
  EXPECT_NE(std::ferror(stream), 0);
  EXPECT_EQ(errno, EIO);
  std::fclose(stream);

  // A regular file whose read fails: this process's memory at address 0.
  ASSERT_EQ(symlink("/proc/self/mem", "VANTOSET.001"), 0);
  // A pointer that is not null beforehand shows that a failed load clears it itself.
  std::FILE* file = reinterpret_cast<std::FILE*>(1);
  errno = 0;
  EXPECT_EQ(loadConfig("VANTOSET.001", record_, file), LoadResult::ReadFailed);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(errno, EIO);
}

// The names in the directory, sorted.
std::set<std::string> entriesOf(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.insert(entry.path().filename().string());
  return names;
}

ino_t inodeOf(const char* name) {
  // lstat does not follow a symbolic link, so a link gives its own inode and a test can tell
  // whether the link itself was replaced. The name is relative to the current directory.
  struct stat info {};
  return ::lstat(name, &info) == 0 ? info.st_ino : 0;
}

TEST_F(RecordFileTest, ASaveCutShortByAFileSizeLimitLeavesTheOldFileAndNoOther) {
  const std::string cases[] = {"", defaultBytes(), patternBytes(300)};
  for (const std::string& old : cases) {
    SCOPED_TRACE(old.size());
    dir_.write("VANTOSET.001", old);
    std::FILE* file = openOrCreateConfig("VANTOSET.001", "001", record_);
    ASSERT_NE(file, nullptr);
    setSlot(record_.bbsName, "NEW NAME");
    const ino_t inode = inodeOf("VANTOSET.001");
    // RLIMIT_FSIZE lasts for the process: the save runs in a child.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must leave through _exit; otherwise it would carry on with the test run as a
    // second process.
    if (child == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      // The limit of 100 bytes is below the record's 205, so the record cannot be written in full.
      // With SIGXFSZ ignored, the write fails with EFBIG instead of the signal ending the child.
      const rlimit limit{100, 100};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      errno = 0;
      const bool failed = saveRecord(file, "VANTOSET.001", record_, "001") == SaveResult::WriteFailed;
      ::_exit(failed && errno == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::fclose(file);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failure with EFBIG";
    EXPECT_EQ(dir_.read("VANTOSET.001"), old);
    EXPECT_EQ(inodeOf("VANTOSET.001"), inode);
    EXPECT_EQ(entriesOf(dir_), std::set<std::string>{"VANTOSET.001"});
  }
}

TEST_F(RecordFileTest, EachSaveReplacesTheFileAndTheStreamFollowsIt) {
  const std::string old = patternBytes(300);
  dir_.write("VANTOSET.001", old);
  ASSERT_EQ(::chmod("VANTOSET.001", 0640), 0);
  // Giving a file to another user takes root, so the owner and group are set and checked only
  // then; the mode is checked in either case.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown("VANTOSET.001", 1234, 5678), 0);
  }
  std::FILE* file = openOrCreateConfig("VANTOSET.001", "001", record_);
  ASSERT_NE(file, nullptr);
  // The second round saves through the same stream after the first has replaced the file, so it
  // fails if the stream still refers to the old one.
  for (const char* name : {"FIRST", "SECOND"}) {
    SCOPED_TRACE(name);
    const ino_t before = inodeOf("VANTOSET.001");
    setSlot(record_.bbsName, name);
    ASSERT_EQ(saveRecord(file, "VANTOSET.001", record_, "001"), SaveResult::Saved);
    EXPECT_NE(inodeOf("VANTOSET.001"), before);
    // The version and node in this file come from the save, so the comparison also requires that
    // they were stamped into record_ itself and not just into the file.
    const std::string saved = bytesOf(record_) + old.substr(RECORD_SIZE);
    EXPECT_EQ(dir_.read("VANTOSET.001"), saved);
    EXPECT_EQ(entriesOf(dir_), std::set<std::string>{"VANTOSET.001"});
    struct stat info {};
    ASSERT_EQ(::stat("VANTOSET.001", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    if (root) {
      EXPECT_EQ(info.st_uid, 1234u);
      EXPECT_EQ(info.st_gid, 5678u);
    }
    // The open stream reads the file now under the name.
    ConfigRecord reread{};
    ASSERT_EQ(std::fseek(file, 0, SEEK_SET), 0);
    EXPECT_EQ(readRecord(file, reread), RECORD_SIZE);
    EXPECT_EQ(bytesOf(reread), bytesOf(record_));
    struct stat open {};
    // Equal inodes prove that the stream is on the very file now under the name, which equal
    // contents alone would not.
    ASSERT_EQ(::fstat(::fileno(file), &open), 0);
    EXPECT_EQ(open.st_ino, info.st_ino);
    // And so does the lister's load.
    std::FILE* loaded = nullptr;
    ASSERT_EQ(loadConfig("VANTOSET.001", reread, loaded), LoadResult::Loaded);
    std::fclose(loaded);
    EXPECT_EQ(bytesOf(reread), bytesOf(record_));
  }
  std::fclose(file);
}

// A new file put under the name would cut it off from its second name, or turn the symbolic link
// into a regular file. Both names must therefore show the saved bytes, and the inode must stay.
TEST_F(RecordFileTest, AFileThatAReplacementWouldChangeIsWrittenInPlace) {
  struct Case {
    const char* what;
    const char* other;  // the second name, if any
    bool symbolic;
  };
  const Case cases[] = {
      {"a file with a second name", "SECOND.001", false},
      {"a symbolic link", "TARGET.001", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both cases use VANTOSET.001, and making a link fails when the name is already taken.
    for (const std::string& name : entriesOf(dir_)) ::unlink(dir_.file(name).c_str());
    dir_.write(c.other, patternBytes(300));
    if (c.symbolic) {
      ASSERT_EQ(::symlink(c.other, "VANTOSET.001"), 0);
    } else {
      ASSERT_EQ(::link(c.other, "VANTOSET.001"), 0);
    }
    const ino_t inode = inodeOf("VANTOSET.001");
    std::FILE* file = openOrCreateConfig("VANTOSET.001", "001", record_);
    ASSERT_NE(file, nullptr);
    setSlot(record_.bbsName, "IN PLACE");
    EXPECT_EQ(saveRecord(file, "VANTOSET.001", record_, "001"), SaveResult::Saved);
    std::fclose(file);
    const std::string saved = bytesOf(record_) + patternBytes(300).substr(RECORD_SIZE);
    EXPECT_EQ(dir_.read(c.other), saved);
    EXPECT_EQ(dir_.read("VANTOSET.001"), saved);
    EXPECT_EQ(inodeOf("VANTOSET.001"), inode);
    EXPECT_EQ(entriesOf(dir_), (std::set<std::string>{c.other, "VANTOSET.001"}));
  }
}

// Another user's file, or a directory the editor may not write: no new file
// can stand in for the old one, so the record is written into it in place.
TEST_F(RecordFileTest, AFileNoNewOneCanReplaceIsWrittenInPlaceWithItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another user's file";
  struct Case {
    const char* what;
    mode_t dirMode;
    uid_t owner;
  };
  // In the first case user 65534 can create a file but cannot give it to user 1234. In the second
  // it owns the file but cannot create another beside it.
  const Case cases[] = {
      {"another user's file in a directory all may write", 0777, 1234},
      {"the editor's own file in a directory it may not write", 0755, 65534},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(::chmod(dir_.path().c_str(), c.dirMode), 0);
    dir_.write("VANTOSET.001", patternBytes(300));
    ASSERT_EQ(::chown("VANTOSET.001", c.owner, 5678), 0);
    // Mode 0666 lets the child write the file even where it belongs to user 1234.
    ASSERT_EQ(::chmod("VANTOSET.001", 0666), 0);
    const ino_t inode = inodeOf("VANTOSET.001");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The group goes first, because after setuid the process no longer has the right to change
      // it. The exit codes tell the steps apart: 2 for the identity, 3 for the open, 1 for the
      // save.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
      ConfigRecord record{};
      std::FILE* file = openOrCreateConfig("VANTOSET.001", "001", record);
      if (file == nullptr) ::_exit(3);
      setSlot(record.bbsName, "IN PLACE");
      const SaveResult result = saveRecord(file, "VANTOSET.001", record, "001");
      std::fclose(file);
      ::_exit(result == SaveResult::Saved ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string saved = dir_.read("VANTOSET.001");
    // The child's record is out of the parent's reach, so the parent looks for the new name and
    // its NUL in the file.
    EXPECT_EQ(saved.substr(0, 9), std::string("IN PLACE\0", 9));
    EXPECT_EQ(saved.substr(RECORD_SIZE), patternBytes(300).substr(RECORD_SIZE));
    EXPECT_EQ(inodeOf("VANTOSET.001"), inode);
    struct stat info {};
    ASSERT_EQ(::stat("VANTOSET.001", &info), 0);
    EXPECT_EQ(info.st_uid, c.owner);
    EXPECT_EQ(info.st_gid, 5678u);
    EXPECT_EQ(entriesOf(dir_), std::set<std::string>{"VANTOSET.001"});
  }
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0700), 0);
}

TEST_F(RecordFileTest, TheFileIsFoundInAnyLetterCaseButTheExactNameWins) {
  dir_.write("vantoset.001", defaultBytes());
  std::FILE* file = nullptr;
  ASSERT_EQ(loadConfig("VANTOSET.001", record_, file), LoadResult::Loaded);
  std::fclose(file);
  EXPECT_EQ(slotText(record_.bbsName), "YOUR BBS NAME");

  file = openOrCreateConfig("VANTOSET.001", "001", record_);
  ASSERT_NE(file, nullptr);
  setSlot(record_.bbsName, "SAVED");
  EXPECT_EQ(saveRecord(file, "VANTOSET.001", record_, "001"), SaveResult::Saved);
  std::fclose(file);
  // The save goes to the file that was found, under its own spelling, and adds no second one in
  // capitals.
  EXPECT_FALSE(dir_.exists("VANTOSET.001"));
  EXPECT_EQ(dir_.read("vantoset.001").substr(0, 6), std::string("SAVED\0", 6));

  // Both spellings now exist with different names inside, so reading "EXACT" and not "SAVED" shows
  // which file was chosen.
  dir_.write("VANTOSET.001", "EXACT");
  ASSERT_EQ(loadConfig("VANTOSET.001", record_, file), LoadResult::Loaded);
  std::fclose(file);
  EXPECT_EQ(slotText(record_.bbsName), "EXACT");
}

}  // namespace
}  // namespace vantorel
