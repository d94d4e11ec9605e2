// Forms: fields edited in place inside the active window.
//
// A form is begun, its fields defined (row, column, buffer, template,
// conversion, mode, check routine, help category), then read. Reading returns
// 0 when the form was completed with every field accepted, 1 on ESC.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "common/kit/kit.h"

namespace vantorel::kit {

enum class Conversion { None, Upper, Mixed, Numeric };

// Receives the field's edited text, blank-padded to the field's width (a NUL
// after it); returns 0 to accept, or the 1-based position for the cursor.
using CheckRoutine = std::function<int(const char* text)>;

class Form {
 public:
  Form(Kit& kit, TextAttr fieldAttr, TextAttr editAttr);
  ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // buffer must hold at least the template's width plus a NUL. Mode 1: the
  // buffer's text is the starting value, padded in the buffer with blanks to
  // the width (or cut to it).
  void defineField(int row, int col, char* buffer, std::string_view fieldTemplate,
                   Conversion conversion, int mode, CheckRoutine check, int helpCategory);

  // 0 completed, 1 ESC.
  int read();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vantorel::kit
