/*
 * Resolves DOS paths against a small temporary tree and compares the host paths that come back.
 * The fixture maps drives C: and E: to the tree through environment variables and leaves D:
 * unmapped. The tests hand tables of path pairs to expectResolved, which puts the tree's real
 * directory in place of a leading "@".
 */
#include "common/files/dos_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/temp_dir.h"

namespace vantorel {
namespace {

using testing::CurrentDirScope;
using testing::TempDir;

// A small BBS tree whose names are not in the case the records spell them.
class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.write("Wc30/Disp/hello9.bbs", "");
    tree_.write("Wc30/activity.001", "");
    tree_.makeDir("Wc30/NEW DIR");
    tree_.makeDir("MIXED");
    tree_.makeDir("Mixed");
    setenv("VANTOREL_DRIVE_C", tree_.path().c_str(), 1);
    // The extra slashes must not show up in the result: E:\WC30 still joins with a single one.
    setenv("VANTOREL_DRIVE_E", (tree_.path() + "//").c_str(), 1);
    unsetenv("VANTOREL_DRIVE_D");
  }
  void TearDown() override {
    unsetenv("VANTOREL_DRIVE_C");
    unsetenv("VANTOREL_DRIVE_E");
  }

  struct Case {
    std::string dos;
    std::string host;  // "@" stands for the tree's directory
  };
  void expectResolved(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      std::string host = c.host;
      if (host.rfind("@", 0) == 0) host.replace(0, 1, tree_.path());
      EXPECT_EQ(resolveDosPath(c.dos), host) << "DOS path \"" << c.dos << "\"";
    }
  }

  TempDir tree_;
};

// Blanks at the end of a name are dropped, a run of mixed slashes counts as one, and a final slash
// disappears.
TEST_F(DosPathTest, DrivePathsMatchEachNameInAnyCase) {
  expectResolved({
      {"C:\\WC30\\DISP\\HELLO9.BBS", "@/Wc30/Disp/hello9.bbs"},
      {"c:/wc30/disp/Hello9.Bbs", "@/Wc30/Disp/hello9.bbs"},
      {"C:\\WC30\\ACTIVITY.001", "@/Wc30/activity.001"},
      {"E:\\WC30\\ACTIVITY.001", "@/Wc30/activity.001"},
      {"C:\\WC30   \\DISP \\HELLO9.BBS      ", "@/Wc30/Disp/hello9.bbs"},
      {"C:\\\\WC30\\/DISP\\", "@/Wc30/Disp"},
      {"C:\\WC30\\new dir  \\X", "@/Wc30/NEW DIR/X"},
      {"C:WC30", "@/Wc30"},
      // The exact name wins; else the first in byte order.
      {"C:\\Mixed", "@/Mixed"},
      {"C:\\MIXED", "@/MIXED"},
      {"C:\\mixed", "@/MIXED"},
  });
}

// Matching stops at the first name not found, so "disp" below Nowhere stays in lower case although
// Wc30 holds a Disp.
TEST_F(DosPathTest, NamesThatMatchNothingKeepTheirSpelling) {
  expectResolved({
      {"C:\\WC30\\DISP\\NEW9.BBS", "@/Wc30/Disp/NEW9.BBS"},
      {"C:\\WC30\\Nowhere\\disp\\HELLO9.BBS", "@/Wc30/Nowhere/disp/HELLO9.BBS"},
      {"C:\\WC30\\ACTIVITY.001\\X", "@/Wc30/activity.001/X"},
  });
}

TEST_F(DosPathTest, DotsAreSettledByTheTextAndNeverClimbAboveTheDrive) {
  expectResolved({
      {"C:", "@"},
      {"C:\\", "@"},
      {"C:\\WC30\\.\\DISP\\..\\ACTIVITY.001", "@/Wc30/activity.001"},
      {"C:\\..", "@"},
      {"C:\\..\\..\\WC30", "@/Wc30"},
      {"C:\\WC30\\..\\..\\..\\etc", "@/etc"},
      {"\\..\\x", "/x"},
  });
}

TEST_F(DosPathTest, AnUnmappedDriveIsTheHostRoot) {
  expectResolved({
      {"D:\\TMP", "/tmp"},
      {"D:\\NO SUCH DIR \\FILE", "/NO SUCH DIR/FILE"},
      {"D:", "/"},
      {"\\TMP\\", "/tmp"},
  });
  // Set after D: has already been resolved, so the variable has to be looked up again and not
  // remembered.
  setenv("VANTOREL_DRIVE_D", tree_.path().c_str(), 1);
  expectResolved({{"D:\\WC30", "@/Wc30"}});
  unsetenv("VANTOREL_DRIVE_D");
}

// With no drive to stop at, leading dots survive: in ..\wc30\..\..\x the second ".." cancels wc30
// and the third adds a level, giving ../../x.
TEST_F(DosPathTest, PathsWithoutADriveStartInTheCurrentDirectory) {
  CurrentDirScope inTree(tree_.path() + "/Wc30");
  expectResolved({
      {"ACTIVITY.001", "activity.001"},
      {"disp\\hello9.bbs", "Disp/hello9.bbs"},
      {"VANTOSET.001", "VANTOSET.001"},
      {"..\\MIXED", "../MIXED"},
      {"..\\wc30\\..\\..\\x", "../../x"},
      {".\\DISP\\..", "."},
      {"", ""},
      {"    ", ""},
  });
}

TEST_F(DosPathTest, TextAfterANulIsNotPartOfThePath) {
  // The length is given because a plain literal would end at the NUL: 7 characters, the NUL, then
  // 8 more make 16.
  expectResolved({{std::string("C:\\WC30\0\\..\\..\\x", 16), "@/Wc30"}});
}

}  // namespace
}  // namespace vantorel
