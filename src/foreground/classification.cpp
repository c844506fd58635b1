#include "foreground/classification.h"

#include <algorithm>

#include "foreground/unicode_text.h"

namespace tavelin::foreground {

const std::array<AppRow, 48> APP_TABLE{{
    {"code", "VS Code", "code"},
    {"cursor", "Cursor", "code"},
    {"windsurf", "Windsurf", "code"},
    {"devenv", "Visual Studio", "code"},
    {"idea64", "IntelliJ IDEA", "code"},
    {"pycharm64", "PyCharm", "code"},
    {"webstorm64", "WebStorm", "code"},
    {"rider64", "Rider", "code"},
    {"sublime_text", "Sublime Text", "code"},
    {"notepad++", "Notepad++", "code"},
    {"windowsterminal", "Terminal", "code"},
    {"powershell", "PowerShell", "code"},
    {"pwsh", "PowerShell", "code"},
    {"cmd", "Command Prompt", "code"},
    {"figma", "Figma", "design"},
    {"photoshop", "Photoshop", "design"},
    {"illustrator", "Illustrator", "design"},
    {"indesign", "InDesign", "design"},
    {"xd", "Adobe XD", "design"},
    {"canva", "Canva", "design"},
    {"blender", "Blender", "design"},
    {"afterfx", "After Effects", "design"},
    {"excel", "Excel", "sheet"},
    {"outlook", "Outlook", "email"},
    {"olk", "Outlook", "email"},
    {"hxoutlook", "Mail", "email"},
    {"thunderbird", "Thunderbird", "email"},
    {"winword", "Word", "docs"},
    {"powerpnt", "PowerPoint", "docs"},
    {"onenote", "OneNote", "docs"},
    {"notion", "Notion", "docs"},
    {"obsidian", "Obsidian", "docs"},
    {"acrobat", "Acrobat", "docs"},
    {"acrord32", "Acrobat Reader", "docs"},
    {"sumatrapdf", "SumatraPDF", "docs"},
    {"slack", "Slack", "chat"},
    {"discord", "Discord", "chat"},
    {"telegram", "Telegram", "chat"},
    {"whatsapp", "WhatsApp", "chat"},
    {"signal", "Signal", "chat"},
    {"ms-teams", "Teams", "chat"},
    {"teams", "Teams", "chat"},
    {"zoom", "Zoom", "call"},
    {"skype", "Skype", "call"},
    {"webex", "Webex", "call"},
    {"vlc", "VLC", "video"},
    {"wmplayer", "Windows Media Player", "video"},
    {"potplayermini64", "PotPlayer", "video"},
}};

const std::array<BrowserRow, 6> BROWSER_TABLE{{
    {"chrome", "Chrome", true},
    {"msedge", "Edge", true},
    {"firefox", "Firefox", false},
    {"brave", "Brave", false},
    {"opera", "Opera", false},
    {"vivaldi", "Vivaldi", false},
}};

// Searched in order; the first row whose domain is the host or a parent of
// it wins, so the specific Google hosts come before anything broader.
const std::array<DomainRow, 35> DOMAIN_TABLE{{
    {"docs.google.com", "docs"},
    {"notion.so", "docs"},
    {"notion.site", "docs"},
    {"atlassian.net", "docs"},
    {"mail.google.com", "email"},
    {"outlook.office.com", "email"},
    {"outlook.live.com", "email"},
    {"mail.yahoo.com", "email"},
    {"meet.google.com", "call"},
    {"zoom.us", "call"},
    {"teams.microsoft.com", "call"},
    {"teams.live.com", "call"},
    {"web.whatsapp.com", "chat"},
    {"slack.com", "chat"},
    {"discord.com", "chat"},
    {"web.telegram.org", "chat"},
    {"messenger.com", "chat"},
    {"youtube.com", "video"},
    {"netflix.com", "video"},
    {"twitch.tv", "video"},
    {"vimeo.com", "video"},
    {"facebook.com", "social"},
    {"instagram.com", "social"},
    {"x.com", "social"},
    {"twitter.com", "social"},
    {"tiktok.com", "social"},
    {"reddit.com", "social"},
    {"linkedin.com", "social"},
    {"github.com", "code"},
    {"gitlab.com", "code"},
    {"stackoverflow.com", "code"},
    {"replit.com", "code"},
    {"figma.com", "design"},
    {"canva.com", "design"},
    {"airtable.com", "sheet"},
}};

const std::array<std::string_view, 5> TITLE_SUFFIXES{{
    " - Google Chrome",
    " - Microsoft Edge",
    " - Microsoft\u200B Edge",
    " \u2014 Mozilla Firefox",
    " - Mozilla Firefox",
}};

namespace {

constexpr std::string_view kGoogleDocsHost = "docs.google.com";
constexpr std::size_t kDetailScalars = 120;

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool host_matches(std::string_view host, std::string_view domain) {
  if (host == domain) return true;
  return host.size() > domain.size() && ends_with(host, domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

std::optional<std::string_view> domain_kind(std::string_view host) {
  for (const DomainRow& row : DOMAIN_TABLE) {
    if (host_matches(host, row.domain)) return row.kind;
  }
  return std::nullopt;
}

bool is_host_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

}  // namespace

const AppRow* find_app(std::string_view key) {
  for (const AppRow& row : APP_TABLE) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

const BrowserRow* find_browser(std::string_view key) {
  for (const BrowserRow& row : BROWSER_TABLE) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

std::string normalize_app_key(std::string_view file_name) {
  std::string key = to_lower_full(file_name);
  if (ends_with(key, ".exe")) key.resize(key.size() - 4);
  return key;
}

std::string prettify_app_key(std::string_view key) {
  std::string spaced(key);
  std::replace(spaced.begin(), spaced.end(), '_', ' ');
  std::replace(spaced.begin(), spaced.end(), '-', ' ');
  return upper_first(spaced);
}

std::optional<std::string> host_from_url(std::string_view address) {
  std::string_view text = trim_white_space(address);
  if (const auto scheme = text.find("://"); scheme != std::string_view::npos) text.remove_prefix(scheme + 3);
  if (const auto path = text.find_first_of("/?#"); path != std::string_view::npos) text = text.substr(0, path);
  if (const auto user = text.rfind('@'); user != std::string_view::npos) text.remove_prefix(user + 1);
  if (const auto port = text.find(':'); port != std::string_view::npos) text = text.substr(0, port);

  std::string host = to_lower_full(text);
  if (host.starts_with("www.")) host.erase(0, 4);
  if (host.empty() || host.find('.') == std::string::npos || host.front() == '.' || host.back() == '.' ||
      !std::all_of(host.begin(), host.end(), is_host_character)) {
    return std::nullopt;
  }
  return host;
}

std::optional<std::string> clean_title(std::string_view title) {
  std::string_view text = trim_white_space(title);
  for (std::string_view suffix : TITLE_SUFFIXES) {
    // Trimming has already taken the leading blank of a title that is only
    // the suffix (a blank page), which still means no detail.
    if (ends_with(text, suffix) || text == trim_white_space(suffix)) {
      text.remove_suffix(std::min(text.size(), suffix.size()));
      break;
    }
  }
  text = trim_white_space(text);
  if (text.empty()) return std::nullopt;
  return std::string(first_scalars(text, kDetailScalars));
}

activity::AppRecord classify_foreground(std::string_view file_name, std::string_view raw_title,
                                        const std::optional<std::string>& host) {
  const std::string key = normalize_app_key(file_name);
  activity::AppRecord record;
  std::optional<std::string_view> app_kind;
  if (const AppRow* row = find_app(key)) {
    record.app = std::string(row->name);
    app_kind = row->kind;
  } else if (const BrowserRow* browser = find_browser(key)) {
    record.app = std::string(browser->name);
  } else {
    record.app = prettify_app_key(key);
  }

  std::optional<std::string_view> kind;
  if (host) {
    kind = domain_kind(*host);
    if (*host == kGoogleDocsHost && raw_title.find("Google Sheets") != std::string_view::npos) kind = "sheet";
    record.detail = *host;
  } else {
    kind = app_kind;
    record.detail = clean_title(raw_title);
  }
  if (kind) {
    record.kind = std::string(*kind);
    record.category = *kind == "call" ? "meeting" : "work";
  }
  return record;
}

}  // namespace tavelin::foreground
