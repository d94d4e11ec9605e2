/*
 * Checks that HeldOutput keeps back what goes to stdout, through stdio or straight to the
 * descriptor, and passes it on in order when released or destroyed. Stdout is redirected to a
 * temporary file so that each stage can be read back.
 */
#include "common/process/held_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/stdout_to_file.h"
#include "support/temp_dir.h"

namespace vantorel {
namespace {


TEST(HeldOutputTest, WhatIsWrittenWhileHeldComesOutInOrderOnRelease) {
  testing::TempDir dir;
  const std::string out = dir.file("stdout");
  {
    testing::StdoutToFile redirect(out);
    std::printf("before ");
    HeldOutput held;
    ASSERT_TRUE(held.hold());
    EXPECT_TRUE(held.holding());
    std::printf("Argc is %d\n", 2);
    std::fflush(stdout);
    ASSERT_EQ(write(STDOUT_FILENO, "raw\n", 4), 4);
    std::printf("%s", std::string(40000, 'x').c_str());
    std::fflush(stdout);
    EXPECT_EQ(dir.read("stdout"), "before ");
    // Still in stdio's buffer at the release, this must nevertheless come out before "after".
    std::printf("unflushed\n");
    held.release();
    EXPECT_FALSE(held.holding());
    std::printf("after\n");
    held.release();  // nothing held: nothing happens
  }
  EXPECT_EQ(dir.read("stdout"),
            "before Argc is 2\nraw\n" + std::string(40000, 'x') + "unflushed\nafter\n");
}

TEST(HeldOutputTest, OutputStillHeldIsWrittenWhenItGoes) {
  testing::TempDir dir;
  {
    testing::StdoutToFile redirect(dir.file("stdout"));
    // Declared after redirect, held is destroyed first, so its output still lands in the file.
    HeldOutput held;
    ASSERT_TRUE(held.hold());
    ASSERT_TRUE(held.hold());  // once is enough
    std::printf("Unable to open VANTOSET.001\n");
  }
  EXPECT_EQ(dir.read("stdout"), "Unable to open VANTOSET.001\n");
}

}  // namespace
}  // namespace vantorel
