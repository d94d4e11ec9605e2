#include "lister/screens.h"

#include <cinttypes>

#include "common/process/memory_reserve.h"
#include "common/process/program_exit.h"
#include "common/formats/record.h"
#include "common/kit/quit_question.h"
#include "lister/bulletin.h"

namespace vantorel {
namespace {

using kit::BorderStyle;
using kit::Kit;
using kit::TitlePosition;

constexpr std::uint8_t PATTERN_FILL = 0xB0;  // ░
constexpr TextAttr SHADOW_ATTR = 0x08;

constexpr std::string_view HELP_FILE = "CXLDEMO.HLP";
constexpr TextAttr HELP_WINDOW_ATTR = 0x4E;            // yellow on red
constexpr TextAttr HELP_TEXT_ATTR = 0x4C;              // light red on red
constexpr TextAttr HELP_KEYWORD_ATTR = 0x4F;           // white on red
constexpr TextAttr HELP_SELECTED_KEYWORD_ATTR = 0x74;  // red on light grey

constexpr std::string_view SUMMARY_TITLE = "\xDD Vantorel! \xDE";
constexpr std::string_view SUMMARY_LABELS[10] = {
    "B.B.S. Name ..................", "SysOp First Name..............",
    "SysOp Last Name...............", "Activity Log Drive & Path.....",
    "Drive & Path to Hello Screen..", "@CODE@ for header portion ....",
    "@CODE@ for 1st detail line ...", "@CODE@ for 2nd detail line ...",
    "@CODE@ for 3nd detail line ...", "@CODE@ for SysOp Name ........",
};
constexpr std::string_view SUMMARY_MESSAGE =
    "Processing Activity Log using above Configuration for node ";
constexpr std::string_view SUMMARY_PROMPT = "Press a key to continue, or wait 5 seconds";
constexpr std::string_view TITLE_TEXT = " Vantorel! ";
constexpr std::string_view END_TEXT = "Activity Log Processed!, Press any key to exit!";
// ESC "A" and 'n' (0x6E) switch to yellow on brown for the default answer,
// which the backspace puts the cursor back on.
constexpr std::string_view QUIT_QUESTION = "\n Quit demo, are you sure? \x1b" "AnY\b";

// Kept echo lines are drawn at most once per Kit::PRESENT_INTERVAL_MS; the
// clock is read on the first line after a draw and then every
// ECHO_CLOCK_LINES lines. A large log costs few draws, and a slowly read one
// still shows its progress; a log from a pipe or FIFO also shows what is
// pending before each read that would wait (waitingForLog).
constexpr std::uint32_t ECHO_CLOCK_LINES = 32;

constexpr EchoLines::Format SIGN_ON_FORMAT = EchoLines::formatOf(SIGN_ON_ECHO);
constexpr EchoLines::Format DROP_FORMAT = EchoLines::formatOf(DROP_ECHO);

}  // namespace

ListerScreens::ListerScreens(kit::TerminalPort* terminal, bool holdOutput)
    : terminal_(terminal), holdOutput_(holdOutput) {}

ListerScreens::~ListerScreens() = default;

// --- the kit's start and end -------------------------------------------------

void ListerScreens::startKit() {
  // The one choice of port: the terminal if its session starts, otherwise
  // the in-memory port, which never waits.
  if (terminal_ != nullptr) {
    // curses ends the process itself when an allocation fails while it
    // starts, so the memory it needs is checked first.
    if (!addressSpaceAvailable(CURSES_START_BYTES)) errorExit(ListerExit::OutOfMemory);
    kit_ = std::make_unique<Kit>(*terminal_);
    if (kit_->beginSession()) {
      onTerminal_ = true;
      if (holdOutput_) held_.hold();
    } else {
      kit_.reset();
    }
  }
  if (!kit_) {
    memory_.setKeepAllFrames(false);
    kit_ = std::make_unique<Kit>(memory_);
    kit_->beginSession();
  }
  Kit& k = *kit_;
  // Save the screen and cursor to restore them at the end.
  if (!k.saveScreen()) errorExit(ListerExit::OutOfMemory);
  if (k.mousePresent()) {
    k.setMouseMode(kit::MouseMode::Keys);
    k.placeMousePointer(12, 49);
    k.showMousePointer();
  }
  k.addHotKey(kit::key::ALT_X, [this] { confirmQuit(); });
  // The kit demo's help file. The lister sets no help category, so F1 always
  // reports that there is none and the file is never opened.
  k.defineHelp(HELP_FILE, kit::key::F1, HELP_WINDOW_ATTR, HELP_TEXT_ATTR, HELP_KEYWORD_ATTR,
               HELP_SELECTED_KEYWORD_ATTR, [this] { addShadow(); });
}

void ListerScreens::restoreScreen() {
  Kit& k = *kit_;
  k.restoreScreen();
  if (k.mousePresent()) k.hideMousePointer();
  k.showCursor();
  k.endSession(kit::EndMode::Restore);
  held_.release();
}

void ListerScreens::restoreAndExit() {
  restoreScreen();
  exitProgram(ListerExit::Done);
}

void ListerScreens::closeScreens() {
  // The progress window, the title, the credit line and the background.
  for (int i = 0; i < 4; ++i) kit_->closeWindow();
  restoreScreen();
}

void ListerScreens::finish() {
  if (kit_) {
    if (!echoLines_.empty()) drawEcho();
    kit_->endSession(drawn_ ? kit::EndMode::KeepScreen : kit::EndMode::Restore);
  }
  held_.release();
}

// --- the screens before the read loop ----------------------------------------

void ListerScreens::showScreens(const RunState& state) {
  noWait_ = state.noWait;
  clearScreen();
  openBackground();
  showSummary(state);
  openCreditLine();
  openTitle();
  openProgressWindow();
}

void ListerScreens::addShadow() { kit_->addShadow(SHADOW_ATTR); }

// The whole screen blank in the attribute under the cursor, the cursor at
// the top left.
void ListerScreens::clearScreen() {
  kit::Screen& screen = kit_->screen();
  const kit::Cursor& cursor = screen.cursor;
  const TextAttr attr = kit::Screen::onScreen(cursor.row, cursor.col)
                            ? screen.at(cursor.row, cursor.col).attr
                            : TextAttr{0x07};
  screen.clear(' ', attr);
  kit_->gotoxy(0, 0);
  drawn_ = true;
}

void ListerScreens::openBackground() {
  Kit& k = *kit_;
  k.setFillChar(PATTERN_FILL);
  if (k.openWindow(0, 0, 23, 79, BorderStyle::None, 0x09, 0x09) == 0) {
    errorExit(ListerExit::Failed, k.lastErrorText());
  }
  k.setFillChar(' ');
  k.hideCursor();
}

void ListerScreens::showSummary(const RunState& state) {
  Kit& k = *kit_;
  const ConfigRecord& r = state.record;
  k.openWindow(6, 0, 17, 77, BorderStyle::Double, 0x30, 0x30);
  addShadow();
  k.hideCursor();
  k.setTitle(SUMMARY_TITLE, TitlePosition::Centre, 0x30);
  // The fields as read, every byte shown unchanged.
  const std::string_view values[10] = {
      slotText(r.bbsName),     slotText(r.sysopFirstName), slotText(r.sysopLastName),
      slotText(r.logDir),      slotText(r.bulletinPath),   slotText(r.headerCode),
      slotText(r.detail1Code), slotText(r.detail2Code),    slotText(r.detail3Code),
      slotText(r.sysopCode),
  };
  for (int row = 0; row < 10; ++row) {
    k.printAt(row, 2, 0x30, SUMMARY_LABELS[row]);
    k.printAt(row, 32, 0x30, values[row]);
  }

  k.openWindow(19, 4, 20, 76, BorderStyle::None, 0x5F, 0x5F);
  k.hideCursor();
  k.printAt(0, 0, 0x5F, SUMMARY_MESSAGE);
  k.printAt(0, 60, 0x5F, state.nodeId);
  k.printCentred(1, 0x5F, SUMMARY_PROMPT);
  if (!noWait_) k.timedKeyWait(SUMMARY_WAIT_TICKS);
  k.closeWindow();
  k.closeWindow();
}

void ListerScreens::openCreditLine() {
  Kit& k = *kit_;
  k.setFillChar(PATTERN_FILL);
  k.openWindow(24, 0, 24, 79, BorderStyle::None, 0x55, 0x55);
  k.printCentred(0, 0x5F, std::string(MAKER_NAME) + " " + std::string(MAKER_PHONE));
  k.setFillChar(' ');
  k.hideCursor();
}

void ListerScreens::openTitle() {
  Kit& k = *kit_;
  if (k.openWindow(1, 12, 3, 67, BorderStyle::Single, 0x30, 0x30) == 0) {
    errorExit(ListerExit::Failed, k.lastErrorText());
  }
  addShadow();
  k.hideCursor();
  k.printCentred(0, 0x3F, TITLE_TEXT);
}

// The active window for the whole read loop; echo lines are printed at its
// cursor in its attribute 0x30.
void ListerScreens::openProgressWindow() {
  Kit& k = *kit_;
  k.openWindow(6, 10, 20, 70, BorderStyle::Double, 0x30, 0x30);
  addShadow();
  k.hideMousePointer();
  // Request a present as the read loop starts: with "F" no key wait has
  // presented the screen yet.
  k.presentSoon();
  echoLines_.start(k);
  lastEchoDrawn_ = k.port().milliseconds();
  echoUnpresented_ = true;
}

// --- the echo lines ------------------------------------------------------------

void ListerScreens::signedOn(std::string_view firstName, std::string_view lastName) {
  if (!onTerminal_) return;
  echoLines_.add(SIGN_ON_FORMAT, firstName, lastName);
  echoAdded();
}

void ListerScreens::droppedCarrier(std::string_view dropTime) {
  if (!onTerminal_) return;
  echoLines_.add(DROP_FORMAT, dropTime);
  echoAdded();
}

void ListerScreens::waitingForLog() {
  if (!onTerminal_ || !echoUnpresented_) return;
  if (!echoLines_.empty()) drawEcho();
  kit_->present();
  echoUnpresented_ = false;
}

void ListerScreens::echoAdded() {
  echoUnpresented_ = true;
  ++echoesSinceDrawn_;
  if ((echoesSinceDrawn_ == 1 || echoesSinceDrawn_ % ECHO_CLOCK_LINES == 0) &&
      kit_->port().milliseconds() - lastEchoDrawn_ >= Kit::PRESENT_INTERVAL_MS) {
    drawEcho();
  }
}

void ListerScreens::drawEcho() {
  echoLines_.draw();
  echoesSinceDrawn_ = 0;
  lastEchoDrawn_ = kit_->port().milliseconds();
  kit_->presentSoon();
}

// --- the end window -----------------------------------------------------------

void ListerScreens::showEndWindow(const RunState& state) {
  Kit& k = *kit_;
  // Draw the last echo lines and present the progress window.
  drawEcho();
  k.present();
  k.openWindow(13, 14, 14, 63, BorderStyle::None, 0x5F, 0x5F);
  addShadow();
  k.hideMousePointer();
  k.printCentred(0, 0x5F, END_TEXT);
  k.print("\n");
  k.printf("  %" PRId64 " records processed", state.linesRead);
  if (!noWait_) k.timedKeyWait(END_WAIT_TICKS);
  k.closeWindow();
}

// --- the quit question -----------------------------------------------------------

// Alt-X during a key read of the kit. Returns when the sysop does not want to
// quit; a yes ends the program with exit code 0 and the screen as found.
void ListerScreens::confirmQuit() {
  Kit& k = *kit_;
  constexpr kit::QuitQuestion question{
      .top = 9,
      .left = 26,
      .bottom = 13,
      .right = 55,
      .border = BorderStyle::Single,
      .borderAttr = 0x6F,
      .insideAttr = 0x6F,
      .text = QUIT_QUESTION,
      .answers = "YyNn",
      .defaultAnswer = 'Y',
      .quitAnswer = 'Y',
  };
  const kit::QuitActions actions{
      .addShadow = [this] { addShadow(); },
      .windowFailed = [&k] { errorExit(ListerExit::Failed, k.lastErrorText()); },
      .quit = [this] { restoreAndExit(); },
  };
  kit::askToQuit(k, question, actions, k.mousePointerShown(), quitPromptActive_);
}

}  // namespace vantorel
