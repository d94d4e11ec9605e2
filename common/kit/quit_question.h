// The "are you sure?" window a program opens for its quit hot key.
#pragma once

#include <functional>
#include <string_view>

#include "common/kit/kit.h"

namespace vantorel::kit {

struct QuitQuestion {
  // The window: its rectangle, border style and attributes.
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  BorderStyle border = BorderStyle::Single;
  TextAttr borderAttr = 0;
  TextAttr insideAttr = 0;
  // Printed with print() at the window's cursor, control bytes interpreted.
  std::string_view text;
  // The keys getChoice() accepts, and the one Enter stands for.
  std::string_view answers;
  char defaultAnswer = 0;
  // The answer that quits, in either letter case.
  char quitAnswer = 0;
};

struct QuitActions {
  // Gives the window its shadow.
  std::function<void()> addShadow;
  // Called when the window cannot be opened; expected not to return.
  std::function<void()> windowFailed;
  // Called on the quit answer, with the question still on the screen; expected
  // not to return.
  std::function<void()> quit;
};

// Asks the question and returns when the answer is not the quit answer, with
// the window closed and the text cursor hidden. The mouse pointer is hidden
// while the question is up when pointerShown says it is shown now. Keys typed
// before the question appears are discarded. active guards against asking
// the question from inside itself (the hot key read again by getChoice): set
// while the question is up, it makes the call return at once.
void askToQuit(Kit& kit, const QuitQuestion& question, const QuitActions& actions,
               bool pointerShown, bool& active);

}  // namespace vantorel::kit
