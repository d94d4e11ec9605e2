// Help: the registration, the current help category and the help stack. The
// help window itself, which the help key opens, is in help_window.cpp.
#include <new>

#include "common/kit/help_window.h"
#include "common/kit/kit_state.h"
#include "common/text/ascii.h"

namespace vantorel::kit {

namespace {

// The help stack holds this many categories.
constexpr std::size_t HELP_STACK_SIZE = 20;

}  // namespace

bool Kit::defineHelp(std::string_view fileName, KeyCode helpKey, TextAttr windowAttr,
                     TextAttr textAttr, TextAttr keywordAttr, TextAttr selectedAttr,
                     HelpOpenHook openHook, HelpFileLocator locateFile) {
  State& s = *state_;
  // Built in a local first, so that a failure leaves the registration unchanged.
  State::Help help;
  try {
    help.fileName.reserve(fileName.size());
    for (char ch : fileName) help.fileName += ascii::toUpper(ch);
    s.helpStack.reserve(HELP_STACK_SIZE);
  } catch (const std::bad_alloc&) {
    return s.fail(KitError::MemoryAllocation);
  }
  help.defined = true;
  help.key = helpKey;
  help.windowAttr = windowAttr;
  help.textAttr = textAttr;
  help.keywordAttr = keywordAttr;
  help.selectedAttr = selectedAttr;
  help.openHook = std::move(openHook);
  help.locateFile = std::move(locateFile);
  if (!addHotKey(helpKey, [this] { HelpWindow(*this).run(); })) return false;
  if (s.help.defined && s.help.key != helpKey) removeHotKey(s.help.key);
  s.help = std::move(help);
  return true;
}

bool Kit::helpDefined() const { return state_->help.defined; }

bool Kit::setHelpCategory(int category) {
  State& s = *state_;
  if (!s.help.defined) return s.fail(KitError::NoHelpRecord);
  s.helpCategory = category;
  if (Window* w = s.active()) w->helpCategory = category;
  return true;
}

int Kit::helpCategory() const { return state_->helpCategory; }

bool Kit::pushHelpCategory() {
  State& s = *state_;
  if (!s.help.defined || s.helpCategory == 0) return s.fail(KitError::NoHelpRecord);
  if (s.helpStack.size() >= HELP_STACK_SIZE) return s.fail(KitError::HelpStackOverflow);
  // defineHelp() reserved the whole stack, so this cannot allocate.
  s.helpStack.push_back(s.helpCategory);
  return true;
}

int Kit::helpStackSize() const { return static_cast<int>(state_->helpStack.size()); }

}  // namespace vantorel::kit
