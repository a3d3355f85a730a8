// platform_test.cc: the pager process, the terminal-size fallback and the
// checksum of a file.
#include "env/platform.h"

#include "common/checksum.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Runs real shell commands through runpager and checks their exit status and output file, then
// points standard output at /dev/null to see what consolerows falls back to.
int removetemp(const char *path, const struct stat *, int, struct FTW *) {
  return remove(path);
}

class pagerfixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quorvexpagerXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    tmp = pattern;
  }
  void TearDown() override {
    // tmp stays empty when mkdtemp fails, and then there is no tree to remove.
    if (!tmp.empty())
      nftw(tmp.c_str(), removetemp, 16, FTW_DEPTH | FTW_PHYS);
  }

  std::string readfile(const std::string &path) {
    std::string text;
    if (FILE *file = fopen(path.c_str(), "r")) {
      int c;
      while ((c = getc(file)) != EOF)
        text += static_cast<char>(c);
      fclose(file);
    }
    return text;
  }

  std::string tmp;
};

using runpager_process = pagerfixture;

}  // namespace

TEST_F(runpager_process, lineandfiletravelasarguments) {
  // A file name full of shell syntax must reach the pager unchanged.
  std::string file = tmp + "/a b;$(touch x)'\"`.units";
  std::string out = tmp + "/args";
  // runpager appends "$@", and printf repeats its format for each argument, so a split file name
  // would show as extra bracketed lines.
  std::string pager = "printf '[%s]\\n' >'" + out + "'";
  EXPECT_EQ(0, runpager(pager.c_str(), 42, file.c_str()));
  EXPECT_EQ("[+42]\n[" + file + "]\n", readfile(out));
}

TEST_F(runpager_process, failuresarenonzero) {
  // The script becomes exit 3; : "$@", so the appended arguments go to a command that is never
  // reached.
  EXPECT_EQ(3, runpager("exit 3; :", 1, "f"));
  EXPECT_NE(0, runpager("false", 1, "f"));
  testing::internal::CaptureStderr();  // the shell's "not found"
  EXPECT_NE(0, runpager((tmp + "/nopager").c_str(), 1, "f"));
  EXPECT_NE("", testing::internal::GetCapturedStderr());
}

TEST(consolerows_query, twentywhennotaterminal) {
  // Text still buffered must leave before dup2, or a later flush could send it to /dev/null.
  fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  int null = open("/dev/null", O_WRONLY);
  ASSERT_GE(saved, 0);
  ASSERT_GE(null, 0);
  dup2(null, STDOUT_FILENO);
  int rows = consolerows();
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(null);
  EXPECT_EQ(20, rows);
}

// The file's checksum is the checksum of its bytes, whatever the size is
// against the read buffer; too big a file and a folder are refused.
using hashfile_check = pagerfixture;

TEST_F(hashfile_check, checksumofthebytes) {
  for (size_t size : {size_t(0), size_t(1), size_t(16384), size_t(16385), size_t(50001)}) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; i++)
      bytes[i] = static_cast<char>((i * 131 + i / 977) & 0xff);
    std::string path = tmp + "/data";
    FILE *file = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    uint64_t hash = 1;
    ASSERT_TRUE(hashfile(path.c_str(), 1 << 20, &hash)) << size;
    EXPECT_EQ(checkbytes(bytes.data(), bytes.size()), hash) << size;
    if (size > 0) {
      EXPECT_FALSE(hashfile(path.c_str(), size - 1, &hash)) << size;
    }
  }
  uint64_t hash;
  EXPECT_FALSE(hashfile(tmp.c_str(), 1 << 20, &hash));
}
