/*
 * Puts a modal question over the current screen, waits for one accepted key, then either runs the
 * quit action or takes the window down and brings the mouse pointer back.
 */
#include "common/kit/quit_question.h"

#include "common/text/ascii.h"

namespace vantorel::kit {

void askToQuit(Kit& kit, const QuitQuestion& question, const QuitActions& actions,
               bool pointerShown, bool& active) {
  if (active) return;
  active = true;
  if (pointerShown) kit.hideMousePointer();
  if (kit.openWindow(question.top, question.left, question.bottom, question.right,
                     question.border, question.borderAttr, question.insideAttr) == 0)
    actions.windowFailed();
  actions.addShadow();
  kit.hideCursor();
  kit.print(question.text);
  // Emptied just before the read, so a key typed earlier cannot answer the question.
  kit.discardTypeahead();
  kit.showCursor();
  const char answer = kit.getChoice(question.answers, question.defaultAnswer);
  // No window is closed before quitting: the caller restores the whole screen.
  if (ascii::toUpper(answer) == ascii::toUpper(question.quitAnswer)) actions.quit();
  kit.closeWindow();
  kit.hideCursor();
  if (pointerShown) kit.showMousePointer();
  active = false;
}

}  // namespace vantorel::kit
