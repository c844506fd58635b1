#pragma once
// The application configuration, built once at start-up: identity, the one
// window, the updater settings and the embedded front end.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tavelin::config {

struct Version {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t patch = 0;
  std::string text;
};

struct PackageInfo {
  std::string name;
  Version version;
  std::string description;
  std::string authors;
};

struct WindowConfig {
  std::string label;
  std::string url;  // application-local, served from the embedded assets
  std::string title;
  double width = 0;  // logical pixels
  double height = 0;
  bool resizable = true;
  bool transparent = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool shadow = true;
  bool focus = true;
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;  // minisign public key, base64 of the key file
  std::string windows_install_mode;
};

// One embedded front-end file: its request path and its brotli-compressed bytes.
struct Asset {
  std::string_view key;
  std::span<const std::uint8_t> brotli;
};

struct Context {
  std::string identifier;
  std::string product_name;
  PackageInfo package;
  std::vector<WindowConfig> windows;
  UpdaterSettings updater;
  std::span<const Asset> assets;
  std::span<const std::uint8_t> window_icon_png;  // the default window icon
};

// Builds the configuration; only values, no behaviour.
Context generated_context();
// The body of the configuration thread: the context, or the failure inside.
Result<Context> context_thread_body();

// The embedded front end (web/dist when it was built, else a small page
// saying so).
std::span<const Asset> embedded_assets();
bool embedded_assets_are_placeholder();

// The two tray images, 64 x 64 RGBA PNG.
std::span<const std::uint8_t> tray_icon_off();
std::span<const std::uint8_t> tray_icon_on();
// The product mark as PNG, the default icon of the program's windows.
std::span<const std::uint8_t> window_icon_png();

}  // namespace tavelin::config
