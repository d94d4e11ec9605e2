// The drive map of DOSBox configuration files: the [autoexec] MOUNT lines as
// DOSBox's shell runs them, and the map in force for resolveDosPath.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/files/dos_path.h"
#include "common/files/dosbox_config.h"
#include "support/temp_dir.h"

namespace vantorel {
namespace {

// One line per drive ("C: /srv line 3" or "E: not mapped: ... line 4"), then
// one per problem.
std::string described(const DosboxConfig& config) {
  std::string text;
  for (const DosboxDrive& drive : config.drives) {
    text += std::string(1, drive.letter) + ": ";
    // An empty hostPath marks a drive that was named but cannot be used; notMapped then holds the
    // reason.
    text += drive.hostPath.empty() ? "not mapped: " + drive.notMapped : drive.hostPath;
    text += " line " + std::to_string(drive.line) + "\n";
  }
  for (const std::string& problem : config.problems) text += problem + "\n";
  return text;
}

// Sets HOME for a test and puts it back.
class HomeSet {
 public:
  explicit HomeSet(const char* home) {
    // The old value is copied before setenv runs, because the pointer from getenv may no longer
    // hold it afterwards.
    if (const char* old = std::getenv("HOME")) old_ = old;
    setenv("HOME", home, 1);
  }
  ~HomeSet() { setenv("HOME", old_.c_str(), 1); }

 private:
  // Stays in force when HOME was not set at all, so the destructor then leaves HOME as "/" and
  // does not unset it.
  std::string old_ = "/";
};

// Serves only as the name in messages: parseDosboxConfig gets the text itself, and the directory
// for relative mounts as a separate argument.
const std::string FILE_NAME = "/srv/bbs/dosbox.conf";
const std::string P = FILE_NAME + ":";

// The layouts below follow what each manual documents of its default file:
// comment lines, the hardware sections, and [autoexec] last.
const std::string DOSBOX_074 =
    "# This is the configuration file for DOSBox 0.74. (Please use the latest version of DOSBox)\n"
    "# Lines starting with a # are commentlines and are ignored by DOSBox.\n"
    "\n"
    "[sdl]\n"
    "#       fullscreen: Start dosbox directly in fullscreen.\n"
    "fullscreen=false\n"
    "\n"
    "[dosbox]\n"
    "machine=svga_s3\n"
    "memsize=16\n"
    "\n"
    "[serial]\n"
    "serial1=modem listenport:23\n"
    "\n"
    "[autoexec]\n"
    "# Lines in this section will be run at startup.\n"
    "# You can put your MOUNT lines here.\n"
    "mount c ~/bbs\n"
    "c:\n"
    "cd \\WC30\n"
    "WC.BAT\n";
// Lines end in CR LF here, and the CR must not become part of a path or option. The quoted path
// contains a blank, and the imgmount line has to be reported as a drive without a directory.
const std::string DOSBOX_X =
    "[sdl]\r\n"
    "fullscreen                 = false\r\n"
    "\r\n"
    "[dosbox]\r\n"
    "title                      = Wildcat node 1\r\n"
    "memsize                    = 16\r\n"
    "\r\n"
    "[dos]\r\n"
    "ver                        = 6.22\r\n"
    "\r\n"
    "[autoexec]\r\n"
    "# Lines in this section will be run at startup.\r\n"
    "# You can put your MOUNT lines here.\r\n"
    "MOUNT C \"/srv/bbs/drive c\" -t dir -nocachedir\r\n"
    "IMGMOUNT D /srv/bbs/wc30.iso -t iso\r\n"
    "MOUNT E /srv/bbs/e -ro\r\n";
// A: is mounted after C:, and the floppy and CD-ROM types name a directory that still must not be
// used as the drive's map.
const std::string DOSBOX_STAGING =
    "# This is the configuration file for DOSBox Staging (0.82.0).\n"
    "# Lines starting with a '#' character are comments.\n"
    "\n"
    "[sdl]\n"
    "fullscreen = false\n"
    "\n"
    "[dosbox]\n"
    "machine = svga_s3\n"
    "\n"
    "[autoexec]\n"
    "# Each line in this section is executed at startup as a DOS command.\n"
    "@echo off\n"
    "mount C /srv/bbs/c\n"
    "mount A /srv/bbs/floppy -t floppy\n"
    "mount D /srv/bbs/cd -t cdrom -label WC30\n";

TEST(DosboxConfig, EachTextGivesItsMap) {
  // Fixes what "~" expands to, so that the expected paths do not depend on who runs the test.
  const HomeSet home("/home/sysop");
  struct Case {
    const char* name;
    std::string text;
    std::string map;
  };
  const std::string autoexec = "[autoexec]\n";
  // Relative paths are joined to the file's directory as text, so ../e stays /srv/bbs/../e. A
  // second mount of a letter is a problem and the first one holds, unless an unmount came between.
  // A bare "mount" and an "imgmount 2" leave neither a drive nor a problem. In the case with bytes
  // outside ASCII, \x62 is the letter b, written that way because a plain b would be read as part
  // of the escape before it.
  const Case cases[] = {
      {"DOSBox 0.74", DOSBOX_074, "C: /home/sysop/bbs line 18\n"},
      {"DOSBox-X", DOSBOX_X,
       "C: /srv/bbs/drive c line 14\nD: not mapped: a disk image (imgmount) line 15\n"
       "E: /srv/bbs/e line 16\n"},
      {"DOSBox Staging", DOSBOX_STAGING,
       "A: not mapped: a floppy drive (mount -t floppy) line 14\nC: /srv/bbs/c line 13\n"
       "D: not mapped: a CD-ROM drive (mount -t cdrom) line 15\n"},
      {"letter with a colon, any case, options first", autoexec +
           "mount c: /a\nMOUNT D /d\nMount -t dir -freesize 1024 e /e -label BBS -ioctl\n",
       "C: /a line 2\nD: /d line 3\nE: /e line 4\n"},
      {"DOSBox's own drive names the command", autoexec + "Z:\\MOUNT.COM c /a\n", "C: /a line 2\n"},
      {"quotes hold blanks; without them the path ends at one", autoexec +
           "mount c \"/srv/my bbs\"\nmount d /srv/my bbs\nmount e \"/srv/it's\" -t dir\n",
       "C: /srv/my bbs line 2\nD: /srv/my line 3\nE: /srv/it's line 4\n"},
      {"relative to the file's directory", autoexec +
           "mount c bbs/c\nmount d .\nmount e ../e\nmount f /srv/../f\n",
       "C: /srv/bbs/bbs/c line 2\nD: /srv/bbs line 3\nE: /srv/bbs/../e line 4\n"
       "F: /srv/../f line 5\n"},
      {"home directory", autoexec + "mount c ~/c\nmount d ~\n",
       "C: /home/sysop/c line 2\nD: /home/sysop line 3\n"},
      {"bytes outside ASCII are kept", autoexec + "mount c /srv/b\xe9\x62\xe9/\xc3\xa9t\xc3\xa9\n",
       "C: /srv/b\xe9\x62\xe9/\xc3\xa9t\xc3\xa9 line 2\n"},
      {"imgmount -u unmounts too", autoexec + "mount c /a\nmount -u c\nmount c /b\nimgmount -u c\n",
       ""},
      {"mount after an unmount wins", autoexec + "mount c /a\nmount -u c:\nmount c /b\n",
       "C: /b line 4\n"},
      {"a second mount fails as in DOSBox", autoexec + "mount c /a\nmount C /b\n",
       "C: /a line 2\n" + P + "3: C: is already mounted at line 2; DOSBox keeps that mount\n"},
      {"comments and other commands", autoexec +
           "rem mount c /r\n:: mount c /c\n# mount c /h\n; mount c /s\n% mount c /p\n"
           "echo mount c /e\nREM\n@mount c /at\n",
       "C: /at line 9\n"},
      {"nothing runs after exit", autoexec + "mount c /a\nexit\nmount d /d\n", "C: /a line 2\n"},
      {"the next section ends autoexec, a second one goes on",
       "[autoexec]\nmount c /a\n[sdl]\nmount d /d\n[AutoExec]\nmount e /e\n",
       "C: /a line 2\nE: /e line 6\n"},
      {"overlay, an unknown type, a BIOS disk", autoexec +
           "mount c /a\nmount d /o -t overlay\nmount e /x -t tape\nimgmount 2 /hd.img -size 512,63,16,142\n",
       "C: /a line 2\nD: not mapped: an overlay (mount -t overlay) line 3\n" + P +
           "4: mount E: unknown drive type \"tape\"\n"},
      {"lines DOSBox refuses", autoexec + "mount cc /a\nmount 1 /a\nmount c\nmount z /z\nmount\n",
       P + "2: mount: \"cc\" is not a drive letter\n" + P + "3: mount: \"1\" is not a drive letter\n" +
           P + "4: mount C: names no directory\n" + P +
           "5: mount Z: refused: Z: is DOSBox's own drive\n"},
      {"no section at all", "mount c /a\n",
       FILE_NAME + ": not a DOSBox configuration (no [section] line)\n"},
      {"no autoexec", "[sdl]\nfullscreen=false\n",
       FILE_NAME + ": no [autoexec] section, so no drive is mounted\n"},
      {"empty file", "", FILE_NAME + ": not a DOSBox configuration (no [section] line)\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Drives and problems are compared as one text, so an unexpected problem fails the case just
    // as a wrong path does.
    EXPECT_EQ(described(parseDosboxConfig(test.text, FILE_NAME, "/srv/bbs")), test.map);
  }
}

TEST(DosboxConfig, AFileThatCannotBeReadIsOneProblem) {
  testing::TempDir dir;
  // A directory in the file's place, beside a name that does not exist: both must end in the same
  // kind of problem.
  dir.makeDir("conf.d");
  for (const std::string& name : {dir.file("missing.conf"), dir.file("conf.d")}) {
    SCOPED_TRACE(name);
    const DosboxConfig config = readDosboxConfig(name);
    EXPECT_TRUE(config.drives.empty());
    ASSERT_EQ(config.problems.size(), 1u);
    // Tests only that the problem starts with this prefix; the system's reason that follows
    // differs between the two names.
    EXPECT_EQ(config.problems[0].rfind(name + ": cannot read: ", 0), 0u) << config.problems[0];
  }
}

// A file named through a symbolic link: relative mounts are taken from the
// directory the name stands in.
TEST(DosboxConfig, RelativeMountsStartAtTheFilesDirectory) {
  testing::TempDir dir;
  dir.write("etc/dosbox.conf", "[autoexec]\nmount c bbs\n");
  // The link sits one level above the real file, so the two names give different directories for
  // "mount c bbs": etc/bbs through the file, bbs through the link. Neither directory exists, and
  // reading the configuration does not ask for it.
  ASSERT_EQ(symlink(dir.file("etc/dosbox.conf").c_str(), dir.file("link.conf").c_str()), 0);
  EXPECT_EQ(described(readDosboxConfig(dir.file("etc/dosbox.conf"))),
            "C: " + dir.file("etc/bbs") + " line 2\n");
  EXPECT_EQ(described(readDosboxConfig(dir.file("link.conf"))), "C: " + dir.file("bbs") + " line 2\n");
}

// Sets up a tree for tests that change the drive map of the whole process. TearDown puts back an
// empty map and unsets the variables, so that later tests start without either.
class DriveMapInForce : public ::testing::Test {
 protected:
  void SetUp() override {
    // A variable inherited from the shell would win over the configuration and spoil the test.
    unsetenv("VANTOREL_DRIVE_C");
    unsetenv("VANTOREL_DRIVE_D");
    tree_.write("c/WC30/ACTIVITY.001", "");
    tree_.makeDir("var");
    ASSERT_EQ(symlink(tree_.file("c").c_str(), tree_.file("linked").c_str()), 0);
  }
  void TearDown() override {
    setDosboxDrives({});
    unsetenv("VANTOREL_DRIVE_C");
    unsetenv("VANTOREL_DRIVE_D");
  }
  testing::TempDir tree_;
};

TEST_F(DriveMapInForce, TheVariableWinsThenTheConfigurationThenRoot) {
  tree_.write("dosbox.conf",
              "[autoexec]\nmount c linked\nmount d var\nmount e /cd -t cdrom\n");
  setDosboxDrives(readDosboxConfig(tree_.file("dosbox.conf")).drives);
  // Through the symbolic link, in any letter case.
  EXPECT_EQ(resolveDosPath("c:\\wc30\\activity.001"), tree_.file("linked/WC30/ACTIVITY.001"));
  // '\0' means the path's drive is mapped; otherwise the function returns the drive's letter.
  EXPECT_EQ(unmappedDrive("C:\\WC30"), '\0');
  EXPECT_EQ(unmappedDrive("E:\\WC30"), 'E');
  // A CD-ROM mount gives no directory, so E: resolves from the host root just like F:, which the
  // configuration does not mention.
  EXPECT_EQ(resolveDosPath("E:\\WC30"), "/WC30");
  EXPECT_EQ(unmappedDrive("F:\\WC30"), 'F');
  setenv("VANTOREL_DRIVE_D", "", 1);  // empty: as unset
  EXPECT_EQ(resolveDosPath("D:\\LOG"), tree_.file("var/LOG"));
  // Now the variable has a value and wins over "mount d var": D:\WC30 is found below c.
  setenv("VANTOREL_DRIVE_D", tree_.file("c").c_str(), 1);
  EXPECT_EQ(resolveDosPath("D:\\WC30"), tree_.file("c/WC30"));
  // With the map emptied, C: counts as unmapped again and falls back to the host root.
  setDosboxDrives({});
  EXPECT_EQ(unmappedDrive("C:\\WC30"), 'C');
  EXPECT_EQ(resolveDosPath("C:\\WC30"), "/WC30");
}

}  // namespace
}  // namespace vantorel
