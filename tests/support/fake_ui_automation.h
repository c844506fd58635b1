#pragma once
// An in-memory UI Automation tree with error injection, for the address-bar
// search. Elements wrap nodes; two elements are the same when they wrap the
// same node. Every element, walker, condition and pattern handed out is
// counted while alive, so tests can check that the search released them.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui_automation.h"

namespace tavelin::testing {

struct FakeNode {
  std::string name;
  std::int32_t control_type = 50033;  // UIA_PaneControlTypeId
  bool is_control = true;
  std::optional<std::string> value;   // present: the node has a value pattern
  std::vector<std::shared_ptr<FakeNode>> children;

  // Error injection: the named call fails with this HRESULT.
  std::optional<std::int32_t> fail_control_type, fail_is_control, fail_name, fail_first_child,
      fail_next_sibling, fail_value_pattern, fail_value;

  FakeNode& add(std::shared_ptr<FakeNode> child) {
    children.push_back(std::move(child));
    return *children.back();
  }
};

std::shared_ptr<FakeNode> fake_node(std::string name, std::int32_t control_type = 50033);
// A chain of `levels` panes beneath `top`; gives the deepest one.
FakeNode& fake_chain(FakeNode& top, int levels);

class FakeUIAutomation final : public platform::UIAutomation {
 public:
  std::map<platform::WindowHandle, std::shared_ptr<FakeNode>> windows;
  std::optional<std::int32_t> fail_condition, fail_walker, fail_compare;

  int element_from_handle_calls = 0;
  int walker_calls = 0;
  int judged_names = 0;  // name reads, i.e. elements that passed the type filter

  static int live_objects();

  platform::AutomationResult<platform::ElementPtr> element_from_handle(platform::WindowHandle window) override;
  platform::AutomationResult<std::shared_ptr<platform::AutomationCondition>> control_view_condition() override;
  platform::AutomationResult<std::shared_ptr<platform::AutomationTreeWalker>> create_tree_walker(
      const std::shared_ptr<platform::AutomationCondition>& condition) override;
  platform::AutomationResult<bool> compare_elements(const platform::ElementPtr& a,
                                                    const platform::ElementPtr& b) override;
};

}  // namespace tavelin::testing
