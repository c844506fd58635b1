#include "platform/ui_automation.h"

namespace tavelin::platform {

// There is no UI Automation on this desktop: the sampler takes its degraded
// path and classifies browsers by their titles.
std::unique_ptr<UIAutomation> create_ui_automation() { return nullptr; }

}  // namespace tavelin::platform
