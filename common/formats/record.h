// The per-node configuration record, VANTOSET.<node>.
//
// One record of exactly 205 bytes (RECORD_SIZE), alone in its file, shared by
// the editor (which creates and rewrites it) and the lister (which only reads
// it). Every field is a fixed text slot: the field's characters, a NUL, and in
// some slots one spare byte. There are no binary numbers, so byte order never
// arises, and the struct below is the file byte for byte.
//
//   offset size field            characters  default when the editor creates
//      0    25  bbsName            24        "YOUR BBS NAME"
//     25    16  sysopFirstName     15        "Carrier"
//     41    26  sysopLastName      25        "Dropper"
//     67    45  logDir             43 + 1 spare   "C:\WC30"
//    112    45  bulletinPath       43 + 1 spare   "C:\WC30\DISP\HELLO9.BBS"
//    157     6  headerCode          4 + 1 spare   "@78@"
//    163     6  headingCode         4 + 1 spare   "@09@"
//    169     6  detail1Code         4 + 1 spare   "@0F@"
//    175     6  detail2Code         4 + 1 spare   "@09@"
//    181     6  detail3Code         4 + 1 spare   "@0B@"
//    187     6  sysopCode           4 + 1 spare   "@0C@"
//    193     4  nodeId              3        the node being edited
//    197     6  version             5        "V 5.0"
//    203     2  addOverlay          1        (none: stays NUL)
//
// The editor's form pads each field with blanks to its width; those blanks are
// stored and every reader sees them. Spare bytes are never written on their
// own: a loaded record keeps whatever the file held there.
//
// Errors: the editor's open returns nullptr, the lister's load a LoadResult
// and the save a SaveResult, each with errno as the failing call left it;
// nothing here prints or ends the program.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/text/fixed_text.h"

namespace vantorel {

inline constexpr std::size_t RECORD_SIZE = 205;
inline constexpr std::string_view CONFIG_FILE_PREFIX = "VANTOSET.";
inline constexpr std::string_view RECORD_VERSION = "V 5.0";

struct ConfigRecord {
  char bbsName[25];
  char sysopFirstName[16];
  char sysopLastName[26];
  char logDir[45];
  char bulletinPath[45];
  char headerCode[6];
  char headingCode[6];
  char detail1Code[6];
  char detail2Code[6];
  char detail3Code[6];
  char sysopCode[6];
  char nodeId[4];
  char version[6];
  char addOverlay[2];
};

static_assert(sizeof(ConfigRecord) == RECORD_SIZE);
static_assert(offsetof(ConfigRecord, bbsName) == 0);
static_assert(offsetof(ConfigRecord, sysopFirstName) == 25);
static_assert(offsetof(ConfigRecord, sysopLastName) == 41);
static_assert(offsetof(ConfigRecord, logDir) == 67);
static_assert(offsetof(ConfigRecord, bulletinPath) == 112);
static_assert(offsetof(ConfigRecord, headerCode) == 157);
static_assert(offsetof(ConfigRecord, headingCode) == 163);
static_assert(offsetof(ConfigRecord, detail1Code) == 169);
static_assert(offsetof(ConfigRecord, detail2Code) == 175);
static_assert(offsetof(ConfigRecord, detail3Code) == 181);
static_assert(offsetof(ConfigRecord, sysopCode) == 187);
static_assert(offsetof(ConfigRecord, nodeId) == 193);
static_assert(offsetof(ConfigRecord, version) == 197);
static_assert(offsetof(ConfigRecord, addOverlay) == 203);

// "VANTOSET." followed by the node id.
std::string configFileName(std::string_view nodeId);

// Fills a zero record with the defaults the editor uses for a new file: the
// eleven text fields, then version "V 5.0", then nodeId. addOverlay stays NUL.
void applyDefaults(ConfigRecord& record, std::string_view nodeId);

// Reads one record from the start of an open stream into a record that the
// caller zeroed. A short file fills the record as far as it reaches and leaves
// the rest untouched; bytes beyond RECORD_SIZE are not read. Returns the
// number of bytes read (callers that follow the file's rules ignore it); a
// failed read leaves ferror(file) set and errno as the read left it.
std::size_t readRecord(std::FILE* file, ConfigRecord& record);

// The editor's open-or-create. The file lies in the current directory and is
// found as resolveDosPath finds a name: as written, else in any letter case.
// Zeroes the record, then "r+" and reads the record (no defaults, however
// short the file), else "w+" (a new or emptied file that stays empty until the
// first save) and the defaults. Returns the open stream, or nullptr with errno
// set when the file can be neither opened nor created. Only a regular file
// is taken, and the open never waits: a directory (EISDIR), a FIFO or a
// device (EINVAL) of that name is refused and left as it is.
std::FILE* openOrCreateConfig(const std::string& fileName, std::string_view nodeId,
                              ConfigRecord& record);

// The editor's save: positions the stream at offset 0, stamps version and
// nodeId, and writes the 205 bytes, followed by the file's bytes beyond 205
// when it is longer. fileName is the name the stream was opened by (looked up
// as openOrCreateConfig does).
//
// When the stream is the regular file of that name, with one link, the new
// content goes into a new file in the same directory, which takes the old
// file's owner, group and mode, is synced, and is renamed over the old one;
// the directory is synced after. file is then a new stream on the new file,
// the old one closed. A failure before the rename leaves the old file and
// the stream as they were and removes the new file.
//
// Where that cannot keep the file as it was (the new file cannot be made or
// given the owner, group or mode: another user's file, a directory that is not
// writable; a symbolic link or a file with more than one link; a stream that
// is no longer the file of that name), the record is written into the open
// stream at offset 0 and flushed, and a failure there can leave part of it.
//
// A failed seek gives SeekFailed, any later failure WriteFailed, with errno
// as the failing call left it.
enum class SaveResult { Saved, SeekFailed, WriteFailed };
SaveResult saveRecord(std::FILE*& file, const std::string& fileName, ConfigRecord& record,
                      std::string_view nodeId);

// The lister's load: zeroes the record, opens the file read-only ("r"),
// looked up as openOrCreateConfig does, and reads the record. The open never
// waits (see file.h): a directory or a device is refused. Loaded gives
// the open stream in file (kept open for the run). OpenFailed and ReadFailed
// leave file nullptr and errno set; after a failed read the stream is closed
// and the record holds what was read before the failure.
enum class LoadResult { Loaded, OpenFailed, ReadFailed };
LoadResult loadConfig(const std::string& fileName, ConfigRecord& record, std::FILE*& file);

}  // namespace vantorel
