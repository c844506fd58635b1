#pragma once
// Reading the page's host from a browser's address bar through UI
// Automation: a bounded depth-first search beneath the window's element for
// the edit control named "Address and search bar", its value reduced to a
// host, and a one-entry cache so that the same window with the same title is
// not searched again for 10 seconds. Every failure only means "no host".
// Runs on the sampler thread only.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui_automation.h"

namespace tavelin::foreground {

using platform::AutomationError;
using platform::AutomationResult;
using platform::ElementPtr;
using platform::WindowHandle;

inline constexpr std::int32_t kUnsupportedValueCode = 1;
inline constexpr std::int32_t kFindTimeOutCode = 2;
inline constexpr std::string_view kAddressBarName = "Address and search bar";

struct AddressBarCache {
  std::string title;
  std::chrono::steady_clock::time_point read_at;
  WindowHandle window = 0;
  std::optional<std::string> host;
};

enum class FilterAnswer { NotMatched, Matched };

// One element test of a search.
class ElementFilter {
 public:
  virtual ~ElementFilter() = default;
  virtual AutomationResult<FilterAnswer> judge(platform::AutomationElement& element) const = 0;
};

// The clock of the search's time limit and of the cache, and the pause
// between attempts; tests replace them.
struct SearchClock {
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<void(std::chrono::milliseconds)> sleep;
};

SearchClock real_search_clock();

struct ElementQuery {
  std::vector<std::shared_ptr<const ElementFilter>> filters;
  platform::UIAutomation* automation = nullptr;
  ElementPtr root;
  std::chrono::milliseconds time_limit{300};
  std::chrono::milliseconds retry_interval{100};
  int depth_limit = 14;
  SearchClock clock = real_search_clock();
};

// Appends a filter and gives the query back, to build a query in one expression.
ElementQuery add_element_filter(ElementQuery query, std::shared_ptr<const ElementFilter> filter);

// The current control type, checked to lie in 50000 ... 50040 ("Unsupported value").
AutomationResult<std::int32_t> element_control_type(platform::AutomationElement& element);
AutomationResult<std::string> element_name(platform::AutomationElement& element);

// Matches a control element of the wanted control type.
class ControlTypeFilter final : public ElementFilter {
 public:
  explicit ControlTypeFilter(std::int32_t control_type) : control_type_(control_type) {}
  AutomationResult<FilterAnswer> judge(platform::AutomationElement& element) const override;

 private:
  std::int32_t control_type_;
};

enum class NameMatch { Whole, Contains };
enum class NameCase { Sensitive, Insensitive };

class NameFilter final : public ElementFilter {
 public:
  NameFilter(std::string name, NameMatch match, NameCase letter_case)
      : name_(std::move(name)), match_(match), case_(letter_case) {}
  AutomationResult<FilterAnswer> judge(platform::AutomationElement& element) const override;

 private:
  std::string name_;
  NameMatch match_;
  NameCase case_;
};

AutomationResult<FilterAnswer> element_matches_control_type(platform::AutomationElement& element,
                                                            std::int32_t control_type);
AutomationResult<FilterAnswer> element_matches_name(platform::AutomationElement& element, std::string_view name,
                                                    NameMatch match, NameCase letter_case);

// A tree walker over the automation object's control view.
AutomationResult<std::shared_ptr<platform::AutomationTreeWalker>> create_tree_walker(
    platform::UIAutomation& automation);

// The first element beneath the root that passes every filter, trying again
// every retry interval until a full search that found nothing ends past the
// time limit.
AutomationResult<ElementPtr> find_first_element(const ElementQuery& query);

// Depth-first in document order; appends at most one element. The root is
// never judged and a match's subtree is not entered.
std::optional<AutomationError> search_elements(const ElementQuery& query, platform::AutomationTreeWalker& walker,
                                               const ElementPtr& element, std::vector<ElementPtr>& results,
                                               int depth);

// The host shown in the window's address bar, from the cache when the same
// window with the same title was read less than 10 s ago. `automation` may
// be null (no automation on this thread): the attempt is cached all the same.
std::optional<std::string> read_address_bar(std::optional<AddressBarCache>& cache,
                                            platform::UIAutomation* automation, WindowHandle window,
                                            std::string_view title,
                                            const SearchClock& clock = real_search_clock());

}  // namespace tavelin::foreground
