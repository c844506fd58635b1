#include "foreground/classification.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace tavelin::foreground {
namespace {

using Opt = std::optional<std::string>;

TEST(Classification, TablesHaveUniqueLowerCaseKeys) {
  std::set<std::string_view> keys;
  for (const auto& row : APP_TABLE) {
    EXPECT_TRUE(keys.insert(row.key).second) << row.key;
    EXPECT_EQ(normalize_app_key(row.key), row.key);
  }
  for (const auto& row : DOMAIN_TABLE) {
    EXPECT_EQ(host_from_url(row.domain), Opt(std::string(row.domain))) << row.domain;
    EXPECT_FALSE(row.domain.starts_with("www.")) << row.domain;
  }
}

TEST(Classification, NormalizeAppKey) {
  const std::pair<const char*, const char*> cases[] = {
      {"Code.exe", "code"},       {"Foo.EXE.exe", "foo.exe"},   {"chrome", "chrome"},
      {"ZOOM.EXE", "zoom"},       {".exe", ""},                 {"", ""},
      {"ÉDITEUR.exe", "éditeur"}, {"İ.exe", "i\xCC\x87"},       {"ΟΔΟΣ.exe", "οδοσ"}, {"ΟΔΟΣ", "οδος"},
  };
  for (const auto& [file, key] : cases) EXPECT_EQ(normalize_app_key(file), key) << file;
}

TEST(Classification, PrettifyAppKey) {
  const std::pair<const char*, const char*> cases[] = {
      {"my_tool-x", "My tool x"}, {"", ""}, {"-x", " x"}, {"éclair", "Éclair"}, {"ßa", "SSa"}, {"1up", "1up"},
  };
  for (const auto& [key, name] : cases) EXPECT_EQ(prettify_app_key(key), name) << key;
}

TEST(Classification, HostFromUrl) {
  const std::pair<const char*, Opt> cases[] = {
      {"  https://User:Pw@WWW.Example.COM:8443/a/b?q=1#frag  ", "example.com"},
      {"github.com/org/repo", "github.com"},
      {"docs.google.com?x", "docs.google.com"},
      {"mail.google.com#inbox", "mail.google.com"},
      {"how to cook rice", std::nullopt},
      {"localhost:3000/app", std::nullopt},
      {"file:///C:/Users/me/report.pdf", std::nullopt},
      {"http://192.168.1.10:8080/", "192.168.1.10"},
      {"www.www.example.com", "www.example.com"},
      {"", std::nullopt},
      {".example.com", std::nullopt},
      {"example.com.", std::nullopt},
      {"exa_mple.com", std::nullopt},
      {"https://bücher.de/", std::nullopt},
      {"chrome://settings", std::nullopt},
      {"a://b.org://c", "b.org"},  // only the first "://" is dropped; the rest is cut at "/"
      {"\u212Aelvin.org", "kelvin.org"},  // the Kelvin sign lower-cases to an ASCII k
      {"https://www./x", std::nullopt},
  };
  for (const auto& [address, host] : cases) EXPECT_EQ(host_from_url(address), host) << address;
}

TEST(Classification, CleanTitle) {
  const std::string long_title(200, 'x');
  std::string long_wide;
  for (int i = 0; i < 130; ++i) long_wide += "é";
  std::string expected_wide;
  for (int i = 0; i < 120; ++i) expected_wide += "é";
  const std::pair<std::string, Opt> cases[] = {
      {"  Inbox - Google Chrome ", "Inbox"},
      {" - Google Chrome", std::nullopt},
      {"- Google Chrome", std::nullopt},
      {"x- Google Chrome", "x- Google Chrome"},
      {"Page \u2014 Mozilla Firefox", "Page"},
      {"Page - Mozilla Firefox", "Page"},
      {"Page - Microsoft\u200B Edge", "Page"},
      {"Page - Microsoft Edge", "Page"},
      {"Page - Google Chrome - Google Chrome", "Page - Google Chrome"},
      {"Title  - Google Chrome", "Title"},
      {"\u3000\t\n", std::nullopt},
      {"", std::nullopt},
      {long_title, std::string(120, 'x')},
      {long_wide, expected_wide},
  };
  for (const auto& [title, detail] : cases) EXPECT_EQ(clean_title(title), detail) << title;
}

struct ClassifyCase {
  const char* file;
  const char* title;
  Opt host;
  Opt app, detail, kind, category;
};

TEST(Classification, ClassifyForeground) {
  const ClassifyCase cases[] = {
      {"Code.exe", "  main.cpp - tavelin  ", {}, "VS Code", "main.cpp - tavelin", "code", "work"},
      {"my_tool-x.exe", "Report - draft", {}, "My tool x", "Report - draft", {}, {}},
      {"Zoom.exe", "Zoom Meeting", {}, "Zoom", "Zoom Meeting", "call", "meeting"},
      {"chrome.exe", "Inbox - Google Chrome", {}, "Chrome", "Inbox", {}, {}},
      {"chrome.exe", "Inbox - Google Chrome", "mail.google.com", "Chrome", "mail.google.com", "email", "work"},
      {"msedge.exe", "Budget - Google Sheets - Microsoft Edge", "docs.google.com", "Edge", "docs.google.com",
       "sheet", "work"},
      {"chrome.exe", "Notes - Google Docs", "docs.google.com", "Chrome", "docs.google.com", "docs", "work"},
      {"chrome.exe", "Budget - Google Sheets", "a.docs.google.com", "Chrome", "a.docs.google.com", "docs",
       "work"},
      {"chrome.exe", "Budget - google sheets", "docs.google.com", "Chrome", "docs.google.com", "docs", "work"},
      {"chrome.exe", "Meet", "meet.google.com", "Chrome", "meet.google.com", "call", "meeting"},
      {"chrome.exe", "t", "gist.github.com", "Chrome", "gist.github.com", "code", "work"},
      {"chrome.exe", "t", "notgithub.com", "Chrome", "notgithub.com", {}, {}},
      {"chrome.exe", "t", "192.168.1.10", "Chrome", "192.168.1.10", {}, {}},
      {"chrome.exe", "t", "x.com", "Chrome", "x.com", "social", "work"},
      {"chrome.exe", "t", "acme.atlassian.net", "Chrome", "acme.atlassian.net", "docs", "work"},
      // The domain decides, not the application: Slack's own window has a host only in a browser.
      {"slack.exe", "general", "example.com", "Slack", "example.com", {}, {}},
      {"firefox.exe", " — Mozilla Firefox", {}, "Firefox", {}, {}, {}},
      {"EXCEL.EXE", "Book1 - Excel", {}, "Excel", "Book1 - Excel", "sheet", "work"},
      {"notepad++.exe", "", {}, "Notepad++", {}, "code", "work"},
  };
  for (const auto& c : cases) {
    const activity::AppRecord record = classify_foreground(c.file, c.title, c.host);
    SCOPED_TRACE(std::string(c.file) + " | " + c.title + " | " + c.host.value_or("-"));
    EXPECT_EQ(record.app, c.app);
    EXPECT_EQ(record.detail, c.detail);
    EXPECT_EQ(record.kind, c.kind);
    EXPECT_EQ(record.category, c.category);
  }
}

TEST(Classification, OnlyChromeAndEdgeReadTheAddressBar) {
  for (const auto& row : BROWSER_TABLE) {
    EXPECT_EQ(row.reads_address_bar, row.key == "chrome" || row.key == "msedge") << row.key;
  }
  EXPECT_EQ(find_browser("code"), nullptr);
  ASSERT_NE(find_browser("msedge"), nullptr);
  EXPECT_EQ(find_browser("msedge")->name, "Edge");
}

}  // namespace
}  // namespace tavelin::foreground
