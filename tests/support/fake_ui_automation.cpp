/*
 * Implements the fake UI Automation. Elements and walkers are thin wrappers that read a FakeNode's
 * fields when called, check its fail_ fields first, and update counters on the owning
 * FakeUIAutomation. element_from_handle wraps the top node registered for a window, and the walker
 * then moves down with first_child and sideways with next_sibling. Nodes hold no parent link, so
 * next_sibling searches every window's tree for the parent. Every wrapper class also derives from
 * Counted, so g_live tracks how many wrappers are alive and live_objects reports that number.
 */
#include "support/fake_ui_automation.h"

namespace tavelin::testing {

namespace {

using platform::AutomationError;
using platform::AutomationResult;
using platform::ElementPtr;

// Number of Counted wrappers alive right now; it is file-scope, so every FakeUIAutomation instance
// shares it.
int g_live = 0;

// The copy constructor increments too, so a copied wrapper is counted, and each destructor
// decrements; g_live therefore always equals the number of live wrappers.
struct Counted {
  Counted() { ++g_live; }
  Counted(const Counted&) { ++g_live; }
  ~Counted() { --g_live; }
};

// Every injected failure carries the same message, so tests tell injected failures apart only by
// their code.
AutomationError hresult(std::int32_t code) { return AutomationError{code, "injected failure"}; }

class FakeValuePattern final : public platform::AutomationValuePattern, Counted {
 public:
  explicit FakeValuePattern(std::shared_ptr<FakeNode> node) : node_(std::move(node)) {}
  // Reads the node at call time, so a test can change or clear the value after the pattern was
  // handed out; a cleared value reads as empty text.
  AutomationResult<std::string> current_value() override {
    if (node_->fail_value) return hresult(*node_->fail_value);
    return node_->value.value_or("");
  }

 private:
  std::shared_ptr<FakeNode> node_;
};

class FakeElement final : public platform::AutomationElement, Counted {
 public:
  FakeElement(std::shared_ptr<FakeNode> node, FakeUIAutomation& owner) : node(std::move(node)), owner_(owner) {}

  AutomationResult<std::int32_t> current_control_type() override {
    if (node->fail_control_type) return hresult(*node->fail_control_type);
    return node->control_type;
  }
  AutomationResult<bool> current_is_control_element() override {
    if (node->fail_is_control) return hresult(*node->fail_is_control);
    return node->is_control;
  }
  AutomationResult<std::string> current_name() override {
    // Counted before the injected-failure check, so a name read that fails still counts as judged.
    ++owner_.judged_names;
    if (node->fail_name) return hresult(*node->fail_name);
    return node->name;
  }
  AutomationResult<std::shared_ptr<platform::AutomationValuePattern>> current_value_pattern() override {
    if (node->fail_value_pattern) return hresult(*node->fail_value_pattern);
    // Injection is checked first, so it wins even when a value exists; a node without a value
    // reports a missing pattern as an error with code 0, which no injected HRESULT here uses.
    if (!node->value) return AutomationError{0, "no value pattern"};
    return std::shared_ptr<platform::AutomationValuePattern>(std::make_shared<FakeValuePattern>(node));
  }

  // Public so that the walker and compare_elements can reach the node through a static_cast, which
  // requires every element passed to them to be a FakeElement.
  std::shared_ptr<FakeNode> node;

 private:
  FakeUIAutomation& owner_;
};

// Depth-first search below top for the node whose children include child; it answers null when
// child is top itself or lies in another tree. Example: top has children A and B, and A has child
// C; find_parent(top, C) returns A.
FakeNode* find_parent(FakeNode& top, const FakeNode* child) {
  for (auto& candidate : top.children) {
    if (candidate.get() == child) return &top;
    if (FakeNode* found = find_parent(*candidate, child)) return found;
  }
  return nullptr;
}

class FakeCondition final : public platform::AutomationCondition, Counted {};

class FakeWalker final : public platform::AutomationTreeWalker, Counted {
 public:
  explicit FakeWalker(FakeUIAutomation& owner) : owner_(owner) {}

  AutomationResult<ElementPtr> first_child(const ElementPtr& element) override {
    auto& node = static_cast<FakeElement&>(*element).node;
    if (node->fail_first_child) return hresult(*node->fail_first_child);
    // An empty ElementPtr, not an error, tells the caller there is no child.
    if (node->children.empty()) return ElementPtr{};
    return ElementPtr(std::make_shared<FakeElement>(node->children.front(), owner_));
  }

  AutomationResult<ElementPtr> next_sibling(const ElementPtr& element) override {
    auto& node = static_cast<FakeElement&>(*element).node;
    if (node->fail_next_sibling) return hresult(*node->fail_next_sibling);
    // The first window whose tree contains the node decides; nodes are matched by pointer
    // identity.
    for (auto& [window, top] : owner_.windows) {
      FakeNode* parent = find_parent(*top, node.get());
      if (!parent) continue;
      // The i + 1 bound stops at the second-to-last child, so the last child falls through to an
      // empty result. With children [A, B], A yields B and B yields nothing.
      for (std::size_t i = 0; i + 1 < parent->children.size(); ++i) {
        if (parent->children[i] == node) {
          return ElementPtr(std::make_shared<FakeElement>(parent->children[i + 1], owner_));
        }
      }
      // Once the parent is found, no other window is tried, even when the node was the last child.
      return ElementPtr{};
    }
    // A window's top node has no parent in any tree, so it ends here with no sibling.
    return ElementPtr{};
  }

 private:
  FakeUIAutomation& owner_;
};

}  // namespace

// All other fields keep their FakeNode defaults: a control element with no value, no children and
// no injected failures.
std::shared_ptr<FakeNode> fake_node(std::string name, std::int32_t control_type) {
  auto node = std::make_shared<FakeNode>();
  node->name = std::move(name);
  node->control_type = control_type;
  return node;
}

FakeNode& fake_chain(FakeNode& top, int levels) {
  FakeNode* deepest = &top;
  // Each pass appends a new pane as the only child of the previous deepest node and names it by
  // its depth index. Example: levels 2 gives top, then pane 0, then pane 1, and returns pane 1;
  // levels of zero or less return top itself.
  for (int i = 0; i < levels; ++i) deepest = &deepest->add(fake_node("pane " + std::to_string(i)));
  return *deepest;
}

int FakeUIAutomation::live_objects() { return g_live; }

AutomationResult<ElementPtr> FakeUIAutomation::element_from_handle(platform::WindowHandle window) {
  // Counted before the lookup, so calls with unknown handles are counted too.
  ++element_from_handle_calls;
  auto found = windows.find(window);
  if (found == windows.end()) return AutomationError{static_cast<std::int32_t>(0x80070578), "Invalid window handle."};
  return ElementPtr(std::make_shared<FakeElement>(found->second, *this));
}

AutomationResult<std::shared_ptr<platform::AutomationCondition>> FakeUIAutomation::control_view_condition() {
  if (fail_condition) return hresult(*fail_condition);
  return std::shared_ptr<platform::AutomationCondition>(std::make_shared<FakeCondition>());
}

AutomationResult<std::shared_ptr<platform::AutomationTreeWalker>> FakeUIAutomation::create_tree_walker(
    const std::shared_ptr<platform::AutomationCondition>&) {
  // Counted before the injection check, so walker_calls includes attempts that fail.
  ++walker_calls;
  if (fail_walker) return hresult(*fail_walker);
  // The condition is not consulted; the walker visits every node whatever its is_control flag.
  return std::shared_ptr<platform::AutomationTreeWalker>(std::make_shared<FakeWalker>(*this));
}

AutomationResult<bool> FakeUIAutomation::compare_elements(const ElementPtr& a, const ElementPtr& b) {
  if (fail_compare) return hresult(*fail_compare);
  // Identity is the wrapped node pointer, so two elements created separately for the same node
  // compare equal.
  return static_cast<FakeElement&>(*a).node == static_cast<FakeElement&>(*b).node;
}

}  // namespace tavelin::testing
