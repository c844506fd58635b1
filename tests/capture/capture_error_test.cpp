#include "capture/capture_error.h"

#include <gtest/gtest.h>

namespace tavelin::capture {
namespace {

TEST(HresultFromLastError, MapsPositiveCodesIntoTheWin32Facility) {
  EXPECT_EQ(hresult_from_last_error(5), 0x80070005u);
  EXPECT_EQ(hresult_from_last_error(1461), 0x800705B5u);
  EXPECT_EQ(hresult_from_last_error(0x12345678), 0x80075678u);  // low 16 bits only
  EXPECT_EQ(hresult_from_last_error(0), 0u);
  EXPECT_EQ(hresult_from_last_error(0x80004005), 0x80004005u);  // already an HRESULT
}

TEST(FmtCaptureError, WritesTheSystemMessageAndTheCode) {
  EXPECT_EQ(fmt_capture_error(capture_error_new("no_monitor")), "no_monitor");
  EXPECT_EQ(fmt_capture_error(capture_error_windows(0x80070005)), "Access is denied. (0x80070005)");
  EXPECT_EQ(fmt_capture_error(capture_error_windows(0x80070057)), "The parameter is incorrect. (0x80070057)");
  EXPECT_EQ(fmt_capture_error(capture_error_windows(0)), "The operation completed successfully. (0x00000000)");
  // No message for the code: the code alone.
  EXPECT_EQ(fmt_capture_error(capture_error_windows(0x800704D2)), "0x800704D2");
  EXPECT_EQ(fmt_capture_error(capture_error_windows(0xdeadbeef)), "0xDEADBEEF");
}

}  // namespace
}  // namespace tavelin::capture
