#pragma once
// Turns what the sampler knows of the foreground window (the process's file
// name, the window title and, for some browsers, the page's host) into an
// AppRecord: a display name, a detail, a kind and a category.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "activity/engine.h"

namespace tavelin::foreground {

struct AppRow {
  std::string_view key;
  std::string_view name;
  std::string_view kind;
};

struct BrowserRow {
  std::string_view key;
  std::string_view name;
  bool reads_address_bar;
};

struct DomainRow {
  std::string_view domain;
  std::string_view kind;
};

extern const std::array<AppRow, 48> APP_TABLE;
extern const std::array<BrowserRow, 6> BROWSER_TABLE;
extern const std::array<DomainRow, 35> DOMAIN_TABLE;
extern const std::array<std::string_view, 5> TITLE_SUFFIXES;

const AppRow* find_app(std::string_view key);
const BrowserRow* find_browser(std::string_view key);

// Lower-cased, with one trailing ".exe" removed: Code.exe gives code.
std::string normalize_app_key(std::string_view file_name);

// A display name for a key no table knows: my_tool-x gives My tool x.
std::string prettify_app_key(std::string_view key);

// The bare lower-case host of an address-bar text, or nothing for search
// phrases, dotless local names and file addresses.
std::optional<std::string> host_from_url(std::string_view address);

// The title without a browser's suffix, at most 120 scalar values.
std::optional<std::string> clean_title(std::string_view title);

activity::AppRecord classify_foreground(std::string_view file_name, std::string_view raw_title,
                                        const std::optional<std::string>& host);

}  // namespace tavelin::foreground
