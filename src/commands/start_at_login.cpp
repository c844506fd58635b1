/*
 * Reads and writes start-at-login through the Windows Run key and its StartupApproved companion,
 * in the machine hive and in the current user's hive. Each operation works on a Registry object,
 * and the overloads that take only the entry use the system registry. Registry return codes become
 * LaunchError values in HRESULT form. Wherever a key or value may simply be absent, "not found"
 * counts as a normal answer rather than an error.
 */
#include "commands/start_at_login.h"

#include <fmt/format.h>

namespace tavelin::commands {

using namespace platform;

namespace {

LaunchError error_of(RegStatus status) { return LaunchError{hresult_from_win32(status)}; }

bool is_access_denied(const LaunchStatus& status) { return status && status->hresult == LAUNCH_ACCESS_DENIED; }

std::u16string wide(std::string_view text) { return utf16_from_utf8(text); }

}  // namespace

LaunchEntry default_launch_entry(std::string app_path) {
  return LaunchEntry{"Tavelin", std::move(app_path), {"--minimized"}, LaunchMode::machine_then_user};
}

std::string fmt_launch_error(const LaunchError& error) {
  std::string message;
  // Only codes of the form 0x8007xxxx get a system message, looked up by their low 16 bits:
  // 0x80070005 gives the text for code 5. Any other code reads "Unknown error".
  if ((error.hresult & 0xFFFF0000u) == 0x80070000u) message = win32_message(error.hresult & 0xFFFFu);
  else message = "Unknown error";
  return fmt::format("{} (0x{:08X})", message, error.hresult);
}

std::string launch_command(const LaunchEntry& entry) {
  // Quoted always, so that no part of the path can be taken for another program.
  std::string command = "\"" + entry.app_path + "\"";
  if (!entry.args.empty()) {
    command += ' ';
    for (std::size_t i = 0; i < entry.args.size(); ++i) {
      if (i) command += ' ';
      command += entry.args[i];
    }
  }
  return command;
}

LaunchAnswer run_value_present(Registry& registry, std::string_view name, Hive hive) {
  std::unique_ptr<RegistryKey> key;
  RegStatus status = registry.open_key(hive, RUN_KEY, key_access::read, key);
  if (status == win32::file_not_found) return {false, {}};
  if (status != win32::success) return {false, error_of(status)};
  RegValue value;
  status = read_value(*key, wide(name), value);
  if (status == win32::file_not_found) return {false, {}};
  if (status != win32::success) return {false, error_of(status)};
  if (value.type != RegType::sz && value.type != RegType::expand_sz) return {false, error_of(win32::invalid_data)};
  if (!utf8_from_utf16(reg_sz_units(value.data))) return {false, error_of(win32::no_unicode_translation)};
  return {true, {}};
}

LaunchAnswer startup_approved(Registry& registry, std::string_view name, Hive hive) {
  std::unique_ptr<RegistryKey> key;
  RegStatus status = registry.open_key(hive, APPROVED_KEY, key_access::read, key);
  if (status == win32::file_not_found) return {true, {}};
  if (status != win32::success) return {false, error_of(status)};
  RegValue value;
  status = read_value(*key, wide(name), value);
  if (status == win32::file_not_found) return {true, {}};
  if (status != win32::success) return {false, error_of(status)};
  // A missing key, a missing value and data shorter than 8 bytes all count as approved; otherwise
  // the last 8 bytes must all be zero, which APPROVED_BYTES meets.
  if (value.data.size() < 8) return {true, {}};
  for (std::size_t i = value.data.size() - 8; i < value.data.size(); ++i)
    if (value.data[i] != 0) return {false, {}};
  return {true, {}};
}

LaunchStatus enable_in_hive(Registry& registry, const LaunchEntry& entry, Hive hive) {
  std::unique_ptr<RegistryKey> run;
  if (RegStatus status = registry.create_key(hive, RUN_KEY, key_access::read_write, run); status != win32::success)
    return error_of(status);
  std::u16string name = wide(entry.app_name);
  std::vector<std::uint8_t> command = reg_sz_bytes(wide(launch_command(entry)));
  if (RegStatus status = run->set_value(name, RegType::sz, command); status != win32::success)
    return error_of(status);
  std::unique_ptr<RegistryKey> approved;
  RegStatus status = registry.open_key(hive, APPROVED_KEY, key_access::write, approved);
  // The approval value is written only when the StartupApproved key already exists; a missing key
  // is success, since startup_approved reads its absence as approved.
  if (status == win32::file_not_found) return std::nullopt;
  if (status != win32::success) return error_of(status);
  status = approved->set_value(name, RegType::binary, APPROVED_BYTES);
  if (status != win32::success) return error_of(status);
  return std::nullopt;
}

LaunchStatus disable_in_hive(Registry& registry, std::string_view name, Hive hive) {
  std::unique_ptr<RegistryKey> run;
  RegStatus status = registry.open_key(hive, RUN_KEY, key_access::write, run);
  // A missing Run key or value already means disabled, so both are success; the approval value is
  // left as it is.
  if (status == win32::file_not_found) return std::nullopt;
  if (status != win32::success) return error_of(status);
  status = run->delete_value(wide(name));
  if (status == win32::file_not_found || status == win32::success) return std::nullopt;
  return error_of(status);
}

LaunchAnswer is_start_at_login_enabled(Registry& registry, const LaunchEntry& entry) {
  LaunchAnswer present = run_value_present(registry, entry.app_name, Hive::local_machine);
  if (present.error) return present;
  // The Run value may be in either hive. The machine hive is asked first, and an error there ends
  // the check instead of falling back.
  if (!present.value) {
    present = run_value_present(registry, entry.app_name, Hive::current_user);
    if (present.error || !present.value) return present;
  }
  // Approval must hold in both hives, whichever hive holds the Run value; a refusal in the machine
  // hive answers false without reading the user's hive.
  LaunchAnswer machine = startup_approved(registry, entry.app_name, Hive::local_machine);
  if (machine.error || !machine.value) return machine;
  return startup_approved(registry, entry.app_name, Hive::current_user);
}

LaunchStatus enable_start_at_login(Registry& registry, const LaunchEntry& entry) {
  switch (entry.mode) {
    case LaunchMode::user_only: return enable_in_hive(registry, entry, Hive::current_user);
    case LaunchMode::machine_only: return enable_in_hive(registry, entry, Hive::local_machine);
    case LaunchMode::machine_then_user: break;
  }
  LaunchStatus machine = enable_in_hive(registry, entry, Hive::local_machine);
  // Only access denied falls back to the user's hive; success or any other machine-hive error is
  // returned as it is.
  if (!is_access_denied(machine)) return machine;
  return enable_in_hive(registry, entry, Hive::current_user);
}

LaunchStatus disable_start_at_login(Registry& registry, const LaunchEntry& entry) {
  LaunchStatus machine = disable_in_hive(registry, entry.app_name, Hive::local_machine);
  // After a successful machine-hive delete the user's hive is cleared too, so a value left there
  // by a fallback enable does not remain. Access denied also moves on to the user's hive, except
  // in machine_only mode.
  if (machine && (!is_access_denied(machine) || entry.mode == LaunchMode::machine_only)) return machine;
  return disable_in_hive(registry, entry.app_name, Hive::current_user);
}

LaunchAnswer is_start_at_login_enabled(const LaunchEntry& entry) {
  return is_start_at_login_enabled(system_registry(), entry);
}
LaunchStatus enable_start_at_login(const LaunchEntry& entry) { return enable_start_at_login(system_registry(), entry); }
LaunchStatus disable_start_at_login(const LaunchEntry& entry) {
  return disable_start_at_login(system_registry(), entry);
}

}  // namespace tavelin::commands
