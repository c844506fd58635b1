// Any copy-data message: parsing never fails, and the NUL form of what it
// gives rebuilds to bytes that parse back the same.
#include <cstdint>
#include <cstdlib>

#include "app/single_instance.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::uint64_t form = 1541 + data[0] % 4;
  std::span<const std::uint8_t> payload(data + 1, size - 1);
  auto launch = tavelin::app::parse_copydata(form, payload);
  if (form != 1542 && form != 1543) {
    if (launch) std::abort();
    return 0;
  }
  if (!launch) std::abort();
  if (tavelin::app::instance_window_proc({}, form, payload) != 1) std::abort();
  auto rebuilt = tavelin::app::build_copydata_payload(launch->working_folder, launch->args);
  auto again = tavelin::app::parse_copydata(1543, rebuilt);
  if (!again || !(*again == *launch)) std::abort();
  return 0;
}
