#pragma once
// The slice of Windows UI Automation the address-bar search uses:
// IUIAutomation, IUIAutomationElement, IUIAutomationTreeWalker and
// IUIAutomationValuePattern. Objects release their COM object when the last
// reference goes; texts arrive as UTF-8 (U+FFFD for invalid units) with
// their BSTR freed. A call that succeeds without giving the object it
// should is an error, as is every failed HRESULT.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "platform/foreground_window.h"

namespace tavelin::platform {

struct AutomationError {
  std::int32_t code = 0;  // the HRESULT of a failed call, or the search's own code
  std::string message;
};

template <class T>
class AutomationResult {
 public:
  AutomationResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  AutomationResult(AutomationError error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  const AutomationError& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, AutomationError> state_;
};

inline constexpr std::int32_t kEditControlTypeId = 50004;  // UIA_EditControlTypeId
inline constexpr std::int32_t kValuePatternId = 10002;     // UIA_ValuePatternId
inline constexpr std::int32_t kFirstControlTypeId = 50000;
inline constexpr std::int32_t kLastControlTypeId = 50040;

class AutomationValuePattern {
 public:
  virtual ~AutomationValuePattern() = default;
  // get_CurrentValue; no string counts as the empty text.
  virtual AutomationResult<std::string> current_value() = 0;
};

class AutomationElement {
 public:
  virtual ~AutomationElement() = default;
  virtual AutomationResult<std::int32_t> current_control_type() = 0;
  virtual AutomationResult<bool> current_is_control_element() = 0;
  virtual AutomationResult<std::string> current_name() = 0;
  // GetCurrentPattern(UIA_ValuePatternId), then QueryInterface.
  virtual AutomationResult<std::shared_ptr<AutomationValuePattern>> current_value_pattern() = 0;
};

using ElementPtr = std::shared_ptr<AutomationElement>;

class AutomationCondition {
 public:
  virtual ~AutomationCondition() = default;
};

class AutomationTreeWalker {
 public:
  virtual ~AutomationTreeWalker() = default;
  virtual AutomationResult<ElementPtr> first_child(const ElementPtr& element) = 0;
  virtual AutomationResult<ElementPtr> next_sibling(const ElementPtr& element) = 0;
};

class UIAutomation {
 public:
  virtual ~UIAutomation() = default;
  virtual AutomationResult<ElementPtr> element_from_handle(WindowHandle window) = 0;
  virtual AutomationResult<std::shared_ptr<AutomationCondition>> control_view_condition() = 0;
  virtual AutomationResult<std::shared_ptr<AutomationTreeWalker>> create_tree_walker(
      const std::shared_ptr<AutomationCondition>& condition) = 0;
  virtual AutomationResult<bool> compare_elements(const ElementPtr& a, const ElementPtr& b) = 0;
};

// CoInitializeEx in the multithreaded apartment, then the CUIAutomation
// object; nothing when either fails. COM stays initialised on the calling
// thread. Here there is no automation, so this gives nothing.
std::unique_ptr<UIAutomation> create_ui_automation();

}  // namespace tavelin::platform
