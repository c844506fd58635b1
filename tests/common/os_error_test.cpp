#include "common/os_error.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

TEST(OsErrorText, MessageThenCode) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(std::make_error_code(std::errc::permission_denied)), "Permission denied (os error 13)");
}

}  // namespace
}  // namespace tavelin
