// Forms: fields edited in place inside the active window.
//
// A form is begun, its fields defined (row, column, buffer, template,
// conversion, mode, check routine, help category), then read. Reading ends
// Completed (0) when every field was accepted, Escaped (1) on ESC.
//
// Reading, in the window active at the time:
// - The current field is drawn in the editing attribute, the others in the
//   field attribute; the cursor is shown on the position being edited, an
//   underline when typing overwrites, a block when it inserts (Ins toggles;
//   every read starts overwriting). The field's help category (when not 0) is
//   the current one while it is edited; the category found at the start of
//   the read comes back at its end, as do the cursor's shape and visibility.
// - A printable character is converted, tested against the template ('*'
//   takes any printable character, blank included; a position with any other
//   template character takes none, with a beep) and written at the cursor,
//   which then moves one on; on the last position it stays there, and a
//   further character is refused with a beep until the cursor moves. Insert
//   shifts the rest right; in a full field (its last character not a blank)
//   it is refused with a beep. Backspace after the last position was typed
//   takes that character back. Left, Right,
//   Home; End goes after the last non-blank character (the last position in
//   a full field); Del shifts the rest left and brings a blank in at the end;
//   Backspace is a step left and a Del, and does nothing on the first position.
// - Enter, Tab and Down go to the next field, Shift-Tab and Up to the previous
//   one, Ctrl-Home to the first, Ctrl-End to the last; Tab and Down wrap from
//   the last to the first, Shift-Tab and Up from the first to the last. Every
//   move first runs the check of the field left; a rejection keeps it current
//   with the cursor where the check asked.
// - Enter on the last field, or Ctrl-Enter on any (a hot key may hand one on),
//   completes: every check runs in field order, the cursor on the field being
//   checked; the first to reject becomes current and editing goes on. When
//   all accept, each text goes into its buffer, blank-filled to the width.
// - ESC ends the read: the buffers keep what they held before it, and the
//   fields are drawn with that again.
// - A numeric field: Enter or Ctrl-Enter with the cursor inside the field
//   (neither on its first nor on its last position) first blanks the
//   positions from the cursor on. Before each run of its check the text is normalised: blanks
//   taken out, the rest right-aligned, leading zeros blanked except in the
//   last position, and a last position left blank made '0'.
// - Conversions act on letters as they are typed: Upper makes them capitals;
//   Mixed makes a capital on the first position or after a blank, ',', '-',
//   '.', '/' or '_' and a small letter elsewhere. Numeric restricts nothing.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "common/kit/kit.h"

namespace vantorel::kit {

enum class Conversion { None, Upper, Mixed, Numeric };

// Where a field's text starts, by the kit's mode numbers.
enum class FieldMode : int {
  // Blank; the buffer is left alone until the form completes.
  StartBlank = 0,
  // The buffer's text, which defining the field pads in the buffer with
  // blanks to the width (or cuts to it); read again at the start of every
  // read.
  StartWithBuffer = 1,
};

// How a read ended.
enum class FormResult : int { Completed = 0, Escaped = 1 };

// Receives the field's edited text, blank-padded to the field's width (a NUL
// after it); returns 0 to accept, or the 1-based position for the cursor.
using CheckRoutine = std::function<int(const char* text)>;

class Form {
 public:
  Form(Kit& kit, TextAttr fieldAttr, TextAttr editAttr);
  ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // The field's text lives in buffer (a record slot, say), which must hold
  // the template's width plus a NUL; the field is drawn at once. An empty
  // template, or one the buffer has no room for, defines nothing: false, with
  // the last error InvalidParameter. A null check accepts everything.
  bool defineField(int row, int col, std::span<char> buffer, std::string_view fieldTemplate,
                   Conversion conversion, FieldMode mode, CheckRoutine check, int helpCategory);

  FormResult read();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vantorel::kit
