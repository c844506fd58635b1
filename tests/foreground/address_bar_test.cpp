#include "foreground/address_bar.h"

#include <gtest/gtest.h>

#include "support/fake_ui_automation.h"

namespace tavelin::foreground {
namespace {

using testing::FakeNode;
using testing::FakeUIAutomation;
using testing::fake_chain;
using testing::fake_node;
using namespace std::chrono_literals;

constexpr WindowHandle kWindow = 0x501;
constexpr std::int32_t kEdit = platform::kEditControlTypeId;

// A clock that moves only when the search sleeps or the test says so.
struct FakeClock {
  std::chrono::steady_clock::time_point now{std::chrono::hours(1000)};
  int sleeps = 0;
  std::chrono::milliseconds per_search{0};  // time one attempt takes

  SearchClock clock() {
    return SearchClock{[this] { return now; },
                       [this](std::chrono::milliseconds pause) {
                         ++sleeps;
                         now += pause + per_search;
                       }};
  }
};

std::shared_ptr<FakeNode> address_bar(std::string value) {
  auto node = fake_node(std::string(kAddressBarName), kEdit);
  node->value = std::move(value);
  return node;
}

class AddressBar : public ::testing::Test {
 protected:
  AddressBar() {
    window = fake_node("Inbox - Google Chrome", 50032);
    automation.windows[kWindow] = window;
  }

  std::optional<std::string> read(std::string_view title = "Inbox - Google Chrome",
                                  WindowHandle handle = kWindow) {
    return read_address_bar(cache, &automation, handle, title, clock.clock());
  }

  FakeUIAutomation automation;
  std::shared_ptr<FakeNode> window;
  std::optional<AddressBarCache> cache;
  FakeClock clock;
};

TEST_F(AddressBar, ReadsTheHostOfTheAddressBar) {
  FakeNode& toolbar = window->add(fake_node("toolbar", 50021));
  toolbar.add(fake_node("Back", 50000));
  toolbar.add(address_bar("https://mail.google.com/mail/u/0/#inbox"));
  EXPECT_EQ(read(), "mail.google.com");
  EXPECT_EQ(clock.sleeps, 0);
  EXPECT_EQ(FakeUIAutomation::live_objects(), 0);
}

TEST_F(AddressBar, FoundThirteenLevelsBelowTheWindowButNotFourteen) {
  struct Case {
    int levels_above;
    bool found;
  };
  for (const Case c : {Case{12, true}, Case{13, false}}) {
    auto top = fake_node("window", 50032);
    fake_chain(*top, c.levels_above).add(address_bar("github.com/x"));
    FakeUIAutomation deep;
    deep.windows[kWindow] = top;
    std::optional<AddressBarCache> fresh;
    FakeClock fake;
    EXPECT_EQ(read_address_bar(fresh, &deep, kWindow, "t", fake.clock()).has_value(), c.found)
        << c.levels_above + 1 << " levels below";
  }
}

TEST_F(AddressBar, TheWindowElementItselfIsNeverJudged) {
  auto top = address_bar("example.org");
  top->add(fake_node("pane")).add(address_bar("github.com"));
  automation.windows[kWindow] = top;
  EXPECT_EQ(read(), "github.com");
}

TEST_F(AddressBar, TheFirstMatchInDocumentOrderWinsAndItsSubtreeIsSkipped) {
  FakeNode& first = window->add(fake_node("a"));
  FakeNode& bar = first.add(address_bar("first.example"));
  bar.add(address_bar("inner.example"));
  window->add(address_bar("second.example"));
  EXPECT_EQ(read(), "first.example");
}

TEST_F(AddressBar, NamesInAnotherLanguageOrCaseDoNotMatchAndTimeOutAfterAboutThreeAttempts) {
  for (const char* name : {"Adress- und Suchleiste", "address and search bar", "Address and search bar "}) {
    auto top = fake_node("w", 50032);
    auto bar = address_bar("github.com");
    bar->name = name;
    top->add(bar);
    FakeUIAutomation other;
    other.windows[kWindow] = top;
    std::optional<AddressBarCache> fresh;
    FakeClock fake;
    EXPECT_EQ(read_address_bar(fresh, &other, kWindow, "t", fake.clock()), std::nullopt) << name;
    EXPECT_EQ(other.walker_calls, 4) << name;  // at 0, 100, 200 and 300 ms
    EXPECT_EQ(fake.sleeps, 3);
  }
}

TEST_F(AddressBar, ASlowSearchStillCompletesBeforeTheLimitIsChecked) {
  window->add(fake_node("nothing here"));
  clock.per_search = 250ms;
  auto query = add_element_filter(ElementQuery{}, std::make_shared<ControlTypeFilter>(kEdit));
  query.automation = &automation;
  query.root = automation.element_from_handle(kWindow).value();
  query.clock = clock.clock();
  auto found = find_first_element(query);
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error().code, kFindTimeOutCode);
  EXPECT_EQ(found.error().message, "find element time out");
  EXPECT_EQ(automation.walker_calls, 2);  // 0 ms, then 350 ms
}

TEST_F(AddressBar, AnAddressBarThatAppearsLaterIsFoundOnARetry) {
  int attempts = 0;
  auto base = clock.clock();
  SearchClock appearing{base.now, [&](std::chrono::milliseconds pause) {
                          base.sleep(pause);
                          if (++attempts == 2) window->add(address_bar("gitlab.com/a"));
                        }};
  EXPECT_EQ(read_address_bar(cache, &automation, kWindow, "t", appearing), "gitlab.com");
  EXPECT_EQ(automation.walker_calls, 3);
}

TEST_F(AddressBar, ErrorsEndTheSearchAtOnce) {
  struct Case {
    const char* what;
    std::function<void(FakeUIAutomation&, FakeNode& child)> inject;
    std::int32_t code;
  };
  const Case cases[] = {
      {"control type", [](FakeUIAutomation&, FakeNode& n) { n.fail_control_type = -5; }, -5},
      {"control type out of range", [](FakeUIAutomation&, FakeNode& n) { n.control_type = 49999; }, 1},
      {"control type above range", [](FakeUIAutomation&, FakeNode& n) { n.control_type = 50041; }, 1},
      {"is control element", [](FakeUIAutomation&, FakeNode& n) { n.fail_is_control = -6; }, -6},
      {"name", [](FakeUIAutomation&, FakeNode& n) { n.control_type = kEdit; n.fail_name = -7; }, -7},
      {"compare", [](FakeUIAutomation& a, FakeNode&) { a.fail_compare = -8; }, -8},
      {"walker", [](FakeUIAutomation& a, FakeNode&) { a.fail_walker = -9; }, -9},
      {"condition", [](FakeUIAutomation& a, FakeNode&) { a.fail_condition = -10; }, -10},
  };
  for (const auto& c : cases) {
    auto top = fake_node("w", 50032);
    FakeNode& child = top->add(fake_node("child"));
    top->add(address_bar("github.com"));
    FakeUIAutomation failing;
    failing.windows[kWindow] = top;
    c.inject(failing, child);
    FakeClock fake;
    ElementQuery query = add_element_filter(
        add_element_filter(ElementQuery{}, std::make_shared<ControlTypeFilter>(kEdit)),
        std::make_shared<NameFilter>(std::string(kAddressBarName), NameMatch::Whole, NameCase::Sensitive));
    query.automation = &failing;
    query.root = failing.element_from_handle(kWindow).value();
    query.clock = fake.clock();
    auto found = find_first_element(query);
    ASSERT_FALSE(found.ok()) << c.what;
    EXPECT_EQ(found.error().code, c.code) << c.what;
    EXPECT_EQ(fake.sleeps, 0) << c.what;
  }
}

TEST_F(AddressBar, AFailedChildWalkOnlyEndsThatBranch) {
  FakeNode& broken = window->add(fake_node("broken"));
  broken.add(address_bar("hidden.example"));
  broken.fail_first_child = -1;
  FakeNode& cut = window->add(fake_node("cut"));
  cut.fail_next_sibling = -2;
  window->add(address_bar("unreachable.example"));
  EXPECT_EQ(read(), std::nullopt);

  window->children.clear();
  FakeNode& ok = window->add(fake_node("ok"));
  ok.add(address_bar("github.com"));
  ok.fail_next_sibling = -2;
  cache.reset();
  EXPECT_EQ(read(), "github.com");
}

TEST_F(AddressBar, FailuresOfTheElementOrThePatternGiveNoHost) {
  struct Case {
    const char* what;
    std::function<void(FakeNode&)> inject;
  };
  const Case cases[] = {
      {"no pattern", [](FakeNode& bar) { bar.value.reset(); }},
      {"pattern fails", [](FakeNode& bar) { bar.fail_value_pattern = -3; }},
      {"value fails", [](FakeNode& bar) { bar.fail_value = -4; }},
      {"search phrase", [](FakeNode& bar) { bar.value = "how to cook rice"; }},
      {"empty value", [](FakeNode& bar) { bar.value = ""; }},
  };
  for (const auto& c : cases) {
    auto top = fake_node("w", 50032);
    c.inject(top->add(address_bar("github.com")));
    FakeUIAutomation other;
    other.windows[kWindow] = top;
    std::optional<AddressBarCache> fresh;
    FakeClock fake;
    EXPECT_EQ(read_address_bar(fresh, &other, kWindow, "t", fake.clock()), std::nullopt) << c.what;
    EXPECT_EQ(fake.sleeps, 0) << c.what;
  }
  std::optional<AddressBarCache> fresh;
  EXPECT_EQ(read_address_bar(fresh, &automation, 0x999, "t", clock.clock()), std::nullopt);  // no element
}

TEST_F(AddressBar, TheCacheServesTheSameWindowAndTitleForTenSeconds) {
  window->add(address_bar("github.com"));
  // A minute with the same title, one tick a second: a read every 10 s.
  for (int second = 0; second < 60; ++second) {
    EXPECT_EQ(read(), "github.com");
    clock.now += 1s;
  }
  EXPECT_EQ(automation.element_from_handle_calls, 6);
}

TEST_F(AddressBar, FailedReadsAreCachedToo) {
  for (int second = 0; second < 60; ++second) {
    EXPECT_EQ(read(), std::nullopt);
    clock.now += 1s;
  }
  // Each failed read takes 300 ms of the fake clock and is stamped after it.
  EXPECT_EQ(automation.element_from_handle_calls, 6);
}

TEST_F(AddressBar, ANewTitleOrAnotherWindowReadsAgain) {
  window->add(address_bar("github.com"));
  automation.windows[0x777] = window;
  EXPECT_EQ(read("A"), "github.com");
  clock.now += 1s;
  EXPECT_EQ(read("B"), "github.com");
  EXPECT_EQ(read("B", 0x777), "github.com");
  EXPECT_EQ(read("B", 0x777), "github.com");
  EXPECT_EQ(automation.element_from_handle_calls, 3);
  EXPECT_EQ(cache->window, 0x777u);
  EXPECT_EQ(cache->title, "B");
}

TEST_F(AddressBar, WithoutAutomationEveryReadGivesNothingButIsCached) {
  EXPECT_EQ(read_address_bar(cache, nullptr, kWindow, "t", clock.clock()), std::nullopt);
  ASSERT_TRUE(cache.has_value());
  EXPECT_EQ(cache->title, "t");
  EXPECT_EQ(cache->host, std::nullopt);
  EXPECT_EQ(clock.sleeps, 0);
}

TEST_F(AddressBar, NameFilterSwitches) {
  struct Case {
    const char* element_name;
    const char* wanted;
    NameMatch match;
    NameCase letter_case;
    bool matched;
  };
  const Case cases[] = {
      {"Address and search bar", "Address and search bar", NameMatch::Whole, NameCase::Sensitive, true},
      {"address AND search bar", "Address and search bar", NameMatch::Whole, NameCase::Sensitive, false},
      {"address AND search bar", "Address and search bar", NameMatch::Whole, NameCase::Insensitive, true},
      {"ÄDDRESS", "äddress", NameMatch::Whole, NameCase::Insensitive, false},  // ASCII letters only
      {"The Address and search bar", "search", NameMatch::Contains, NameCase::Sensitive, true},
      {"The Address and search bar", "SEARCH", NameMatch::Contains, NameCase::Sensitive, false},
      {"The Address and search bar", "SEARCH", NameMatch::Contains, NameCase::Insensitive, true},
      {"ÄDDRESS bar", "äddress", NameMatch::Contains, NameCase::Insensitive, true},
      {"", "x", NameMatch::Contains, NameCase::Insensitive, false},
  };
  for (const auto& c : cases) {
    auto node = fake_node(c.element_name);
    FakeUIAutomation owner;
    owner.windows[1] = node;
    auto element = owner.element_from_handle(1).value();
    auto answer = NameFilter(c.wanted, c.match, c.letter_case).judge(*element);
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer.value() == FilterAnswer::Matched, c.matched) << c.element_name << " / " << c.wanted;
  }
}

TEST_F(AddressBar, ControlTypeFilterNeedsAControlElement) {
  auto node = fake_node("x", kEdit);
  node->is_control = false;
  automation.windows[2] = node;
  auto element = automation.element_from_handle(2).value();
  auto answer = ControlTypeFilter(kEdit).judge(*element);
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(answer.value(), FilterAnswer::NotMatched);
  node->is_control = true;
  EXPECT_EQ(ControlTypeFilter(kEdit).judge(*element).value(), FilterAnswer::Matched);
}

}  // namespace
}  // namespace tavelin::foreground
