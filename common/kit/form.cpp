#include "common/kit/form.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/text/ascii.h"

namespace vantorel::kit {

namespace {

// The one template character the kit knows: any printable ASCII character,
// blank included, may be typed in that position.
constexpr char ANY_PRINTABLE = '*';

bool printable(int ch) { return ch >= 0x20 && ch <= 0x7E; }
using ascii::toLower;
using ascii::toUpper;

// Field indexes, text positions and widths are never negative.
constexpr std::size_t toSize(int n) { return static_cast<std::size_t>(n); }

// Mixed case: a letter starts a word at the field's first position or after
// one of these; everywhere else it is lower case.
bool startsWord(char before) { return before != '\0' && std::strchr(" ,-./_", before); }

// The numeric fields' normal form: blanks taken out and the rest right-aligned,
// leading zeros blanked (the last position keeps its digit), and an empty
// answer made "0".
void normaliseNumeric(std::string& text) {
  const int width = static_cast<int>(text.size());
  std::string kept;
  for (char ch : text)
    if (ch != ' ') kept += ch;
  std::string result(static_cast<std::size_t>(width) - kept.size(), ' ');
  result += kept;
  for (int i = 0; i < width - 1 && (result[toSize(i)] == ' ' || result[toSize(i)] == '0'); ++i) result[toSize(i)] = ' ';
  if (width > 0 && result[toSize(width - 1)] == ' ') result[toSize(width - 1)] = '0';
  text = std::move(result);
}

}  // namespace

struct Form::State {
  struct Field {
    int row = 0;
    int col = 0;
    std::span<char> buffer;  // room for the width and a NUL
    std::string fieldTemplate;
    Conversion conversion = Conversion::None;
    FieldMode mode = FieldMode::StartBlank;
    CheckRoutine check;
    int helpCategory = 0;
    std::string text;  // as edited, always exactly the template's width

    int width() const { return static_cast<int>(fieldTemplate.size()); }
  };

  State(Kit& k, TextAttr field, TextAttr edit) : kit(k), fieldAttr(field), editAttr(edit) {}

  Kit& kit;
  TextAttr fieldAttr;
  TextAttr editAttr;
  std::vector<Field> fields;

  // The read in progress.
  int current = 0;
  int pos = 0;
  bool pastEnd = false;  // the last position was typed: the cursor is after it
  bool insert = false;
  int outerCategory = 0;

  int lastIndex() const { return static_cast<int>(fields.size()) - 1; }

  // The field's starting text for a read: the buffer's text (as far as the
  // field reaches) or blanks, by its mode.
  static void loadText(Field& f) {
    f.text.assign(toSize(f.width()), ' ');
    if (f.mode != FieldMode::StartWithBuffer) return;
    const std::size_t n = strnlen(f.buffer.data(), f.text.size());
    f.text.replace(0, n, f.buffer.data(), n);
  }

  // Copies the text, blank-filled to the width, and a NUL into the buffer;
  // bytes of the buffer after the NUL are unchanged.
  static void storeText(Field& f) {
    std::memcpy(f.buffer.data(), f.text.data(), f.text.size());
    f.buffer[f.text.size()] = '\0';
  }

  // A numeric answer ends where the cursor stands when the field is left to
  // complete or to move on (neither on its first nor on its last position).
  void cutNumericAtCursor() {
    Field& f = fields[toSize(current)];
    if (f.conversion != Conversion::Numeric || pos == 0 || pos >= f.width() - 1) return;
    std::fill(f.text.begin() + pos, f.text.end(), ' ');
    draw(current, editAttr);
  }

  void draw(int index, TextAttr attr) {
    const Field& f = fields[toSize(index)];
    kit.printAt(f.row, f.col, attr, f.text);
  }
  void drawAll() {
    for (int i = 0; i <= lastIndex(); ++i) draw(i, i == current ? editAttr : fieldAttr);
  }

  int categoryOf(int index) const {
    const int category = fields[toSize(index)].helpCategory;
    return category != 0 ? category : outerCategory;
  }

  void placeCursor(int index, int at) {
    const Field& f = fields[toSize(index)];
    kit.gotoxy(f.row, f.col + at);
  }

  void makeCurrent(int index, int at) {
    if (index != current) draw(current, fieldAttr);
    current = index;
    pastEnd = false;
    pos = std::clamp(at, 0, fields[toSize(index)].width() - 1);
    draw(current, editAttr);
    kit.setHelpCategory(categoryOf(current));
  }

  // Runs a field's check on its text (numeric fields normalised first, as
  // their check routines expect). Returns 0 or the 1-based position the
  // check asks for.
  int runCheck(int index) {
    Field& f = fields[toSize(index)];
    if (f.conversion == Conversion::Numeric) {
      normaliseNumeric(f.text);
      draw(index, index == current ? editAttr : fieldAttr);
    }
    if (!f.check) return 0;
    const std::string padded = f.text;  // the routine gets its own NUL-ended copy
    return f.check(padded.c_str());
  }

  // Leaves the current field for target after its check accepts.
  void moveTo(int target) {
    placeCursor(current, pos);
    const int position = runCheck(current);
    if (position != 0) {
      makeCurrent(current, position - 1);
      return;
    }
    makeCurrent(target, 0);
  }

  // Checks every field in order; true when all accept and the buffers hold
  // the texts. Otherwise the first rejected field is current.
  bool complete() {
    for (int i = 0; i <= lastIndex(); ++i) {
      placeCursor(i, i == current ? pos : 0);
      kit.setHelpCategory(categoryOf(i));
      const int position = runCheck(i);
      if (position != 0) {
        makeCurrent(i, position - 1);
        return false;
      }
    }
    for (Field& f : fields) storeText(f);
    return true;
  }

  void type(char typed) {
    Field& f = fields[toSize(current)];
    char ch = typed;
    switch (f.conversion) {
      case Conversion::Upper:
        ch = toUpper(ch);
        break;
      case Conversion::Mixed:
        ch = (pos == 0 || startsWord(f.text[toSize(pos - 1)])) ? toUpper(ch) : toLower(ch);
        break;
      case Conversion::None:
      case Conversion::Numeric:
        break;
    }
    if (f.fieldTemplate[toSize(pos)] != ANY_PRINTABLE || !printable(static_cast<unsigned char>(ch))) {
      kit.beep();
      return;
    }
    // Past the end, or inserting into a full field: a character would be lost.
    if (pastEnd || (insert && f.text.back() != ' ')) {
      kit.beep();
      return;
    }
    if (insert) {
      f.text.insert(f.text.begin() + pos, ch);
      f.text.pop_back();
    } else {
      f.text[toSize(pos)] = ch;
    }
    // The cursor never leaves the field by itself: after the last position
    // it stays shown there.
    if (pos == f.width() - 1)
      pastEnd = true;
    else
      ++pos;
    draw(current, editAttr);
  }

  void deleteAt() {
    Field& f = fields[toSize(current)];
    f.text.erase(f.text.begin() + pos);
    f.text.push_back(' ');
    draw(current, editAttr);
  }

  // After the last character that is not a blank; the first position in a
  // blank field, the last one in a full field.
  int endPosition() const {
    const std::string& text = fields[toSize(current)].text;
    const std::size_t last = text.find_last_not_of(' ');
    if (last == std::string::npos) return 0;
    return std::min(static_cast<int>(last) + 1, fields[toSize(current)].width() - 1);
  }

  FormResult run();
};

FormResult Form::State::run() {
  for (;;) {
    Field& f = fields[toSize(current)];
    placeCursor(current, pos);
    kit.showCursor();
    kit.setCursorShape(insert ? CursorShape::Block : CursorShape::Underline);
    const KeyCode code = kit.getKey();
    // Every key but a typed character brings the cursor back onto the field.
    const bool wasPastEnd = std::exchange(pastEnd, false);
    switch (code) {
      case key::ESC:
        for (Field& each : fields) loadText(each);
        return FormResult::Escaped;
      case key::CTRL_ENTER:
        cutNumericAtCursor();
        if (complete()) return FormResult::Completed;
        break;
      case key::ENTER:
        cutNumericAtCursor();
        if (current == lastIndex()) {
          if (complete()) return FormResult::Completed;
        } else {
          moveTo(current + 1);
        }
        break;
      case key::TAB:
      case key::DOWN:
        moveTo(current == lastIndex() ? 0 : current + 1);
        break;
      case key::SHIFT_TAB:
      case key::UP:
        moveTo(current == 0 ? lastIndex() : current - 1);
        break;
      case key::CTRL_HOME:
        moveTo(0);
        break;
      case key::CTRL_END:
        moveTo(lastIndex());
        break;
      case key::LEFT:
        if (pos > 0) --pos;
        break;
      case key::RIGHT:
        if (pos < f.width() - 1) ++pos;
        break;
      case key::HOME:
        pos = 0;
        break;
      case key::END:
        pos = endPosition();
        break;
      case key::INS:
        insert = !insert;
        break;
      case key::DEL:
        deleteAt();
        break;
      case key::BACKSPACE:
        if (wasPastEnd) {
          deleteAt();  // the step left from after the last position
        } else if (pos > 0) {
          --pos;
          deleteAt();
        }
        break;
      default:
        pastEnd = wasPastEnd;
        if (const int ch = code & 0xFF; printable(ch)) type(static_cast<char>(ch));
        break;
    }
  }
}

Form::Form(Kit& kit, TextAttr fieldAttr, TextAttr editAttr)
    : state_(std::make_unique<State>(kit, fieldAttr, editAttr)) {}

Form::~Form() = default;

bool Form::defineField(int row, int col, std::span<char> buffer, std::string_view fieldTemplate,
                       Conversion conversion, FieldMode mode, CheckRoutine check,
                       int helpCategory) {
  // No position to edit, or no room for the text and its NUL.
  if (fieldTemplate.empty() || fieldTemplate.size() + 1 > buffer.size()) {
    state_->kit.setLastError(KitError::InvalidParameter);
    return false;
  }
  State::Field f;
  f.row = row;
  f.col = col;
  f.buffer = buffer;
  f.fieldTemplate.assign(fieldTemplate);
  f.conversion = conversion;
  f.mode = mode;
  f.check = std::move(check);
  f.helpCategory = helpCategory;
  State::loadText(f);
  // The buffer is padded or truncated to the field's width.
  if (mode == FieldMode::StartWithBuffer) State::storeText(f);
  state_->fields.push_back(std::move(f));
  state_->draw(state_->lastIndex(), state_->fieldAttr);
  return true;
}

FormResult Form::read() {
  State& s = *state_;
  if (s.fields.empty()) return FormResult::Completed;
  Kit& kit = s.kit;
  const Cursor outerCursor = kit.screen().cursor;
  s.outerCategory = kit.helpCategory();
  s.insert = false;
  s.pastEnd = false;
  for (State::Field& f : s.fields) s.loadText(f);
  s.current = 0;
  s.pos = 0;
  s.drawAll();
  kit.setHelpCategory(s.categoryOf(0));

  const FormResult result = s.run();

  // No field is current once the read is over.
  for (int i = 0; i <= s.lastIndex(); ++i) s.draw(i, s.fieldAttr);
  kit.setHelpCategory(s.outerCategory);
  kit.setCursorShape(outerCursor.shape);
  if (outerCursor.visible)
    kit.showCursor();
  else
    kit.hideCursor();
  return result;
}

}  // namespace vantorel::kit
