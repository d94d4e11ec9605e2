#include "viewer/pages.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/files/dos_text.h"
#include "common/screen/screen.h"

namespace vantorel::viewer {

std::span<const kit::Cell> Page::row(int index) const {
  const std::size_t held = static_cast<std::size_t>(index - firstHeld_);
  const std::size_t start = rowStarts_[held];
  const std::size_t end = held + 1 < rowStarts_.size() ? rowStarts_[held + 1] : cells_.size();
  return std::span<const kit::Cell>(cells_.data() + start, end - start);
}

void PageBuilder::row(std::span<const kit::Cell> cells, int, RowEnd) {
  if (!pageOpen_) {
    pages_.emplace_back();
    pages_.back().firstHeld_ = firstHeld_;
    pageOpen_ = true;
  }
  Page& page = pages_.back();
  ++page.rows_;
  if (!held(page)) return;
  if (page.rowStarts_.empty()) page.firstHeld_ = page.rows_ - 1;
  page.rowStarts_.push_back(page.cells_.size());
  page.cells_.insert(page.cells_.end(), cells.begin(), cells.end());
}

std::vector<Page> PageBuilder::takePages() {
  if (pages_.empty()) pages_.emplace_back();
  pageOpen_ = false;
  return std::move(pages_);
}

namespace {

// How much text a piece of a long line holds.
constexpr std::size_t PIECE_CHARS = 64 * 1024;

// Counts the pages as PageBuilder makes them (one begins with its first
// row) and marks where every PAGES_PER_MARK-th one starts.
class PageIndexer final : public RowSink {
 public:
  explicit PageIndexer(std::vector<PageMark>& marks) : marks_(marks) {}

  void row(std::span<const kit::Cell>, int, RowEnd) override {
    if (pageOpen_) return;
    pageOpen_ = true;
    if (pages_ % PagesInFile::PAGES_PER_MARK == 0) marks_.push_back(after_);
    ++pages_;
  }
  void pageEnd() override {
    pageOpen_ = false;
    // The clear ends inside the piece being fed, which is the file's bytes
    // as they stand up to its last LF: text and file offsets differ by
    // nothing within it.
    after_ = PageMark{pieceOffset_ + (decoder_->clearEnd() - pieceText_), decoder_->state()};
  }
  void fileEnd() override {}

  // The piece about to be fed: where it starts in the file and in the text.
  void piece(const DisplayDecoder& decoder, std::uint64_t fileOffset) {
    decoder_ = &decoder;
    pieceOffset_ = fileOffset;
    pieceText_ = textFed_;
  }
  void fed(std::size_t size) { textFed_ += size; }
  int pages() const { return pages_; }

 private:
  std::vector<PageMark>& marks_;
  const DisplayDecoder* decoder_ = nullptr;
  PageMark after_;
  bool pageOpen_ = false;
  int pages_ = 0;
  std::uint64_t pieceOffset_ = 0;
  std::uint64_t pieceText_ = 0;
  std::uint64_t textFed_ = 0;
};

// Hands the rows of one page (counted as PageBuilder counts them) to a
// builder, and says when that page has ended.
class OnePage final : public RowSink {
 public:
  OnePage(PageBuilder& builder, int skip) : builder_(builder), skip_(skip) {}

  void row(std::span<const kit::Cell> cells, int lineEndAttr, RowEnd end) override {
    if (!pageOpen_) {
      pageOpen_ = true;
      ++current_;
    }
    if (current_ == skip_) builder_.row(cells, lineEndAttr, end);
  }
  void pageEnd() override {
    if (pageOpen_ && current_ == skip_) done_ = true;
    pageOpen_ = false;
  }
  void fileEnd() override { pageOpen_ = false; }
  bool done() const { return done_; }

 private:
  PageBuilder& builder_;
  int skip_;
  int current_ = -1;
  bool pageOpen_ = false;
  bool done_ = false;
};

}  // namespace

int PagesInFile::index(int fd, int width, std::uint64_t dataEnd) {
  fd_ = fd;
  width_ = width;
  dataEnd_ = dataEnd;
  marks_.clear();
  shownIndex_ = -1;
  if (::lseek(fd, 0, SEEK_SET) < 0) return errno;
  PageIndexer indexer(marks_);
  DosTextReader reader(fd);
  reader.stopAt(dataEnd);
  DisplayDecoder decoder(indexer, TerminalState{}, width);
  std::string_view piece;
  for (std::uint64_t at = reader.offset(); reader.nextPiece(piece, PIECE_CHARS); at = reader.offset()) {
    indexer.piece(decoder, at);
    decoder.feed(piece);
    indexer.fed(piece.size());
  }
  decoder.finish();
  pageCount_ = indexer.pages() > 0 ? indexer.pages() : 1;
  marks_.shrink_to_fit();
  return reader.errorNumber();
}

const Page& PagesInFile::page(int index, int top, int rowsWanted) {
  const int end = shown_.rows() - top < rowsWanted ? shown_.rows() : top + rowsWanted;
  if (index == shownIndex_ && (top >= shown_.rows() || (top >= shown_.firstHeld() && end <= shown_.endHeld())))
    return shown_;
  // A window that starts a little before the rows asked for, so that moving
  // back a screenful needs no new read.
  const int first = std::max(0, top - HELD_ROWS / 4);
  shown_ = Page();
  shownIndex_ = index;
  const std::size_t mark = static_cast<std::size_t>(index / PAGES_PER_MARK);
  // The offset was read from this file: it fits an off_t.
  if (mark >= marks_.size() || ::lseek(fd_, static_cast<off_t>(marks_[mark].offset), SEEK_SET) < 0)
    return shown_;
  PageBuilder builder(first, HELD_ROWS);
  OnePage one(builder, index % PAGES_PER_MARK);
  DosTextReader reader(fd_);
  const std::uint64_t at = marks_[mark].offset;
  reader.stopAt(dataEnd_ > at ? dataEnd_ - at : 0);
  DisplayDecoder decoder(one, marks_[mark].state, width_);
  std::string_view piece;
  while (!one.done() && reader.nextPiece(piece, PIECE_CHARS)) decoder.feed(piece);
  if (!one.done()) decoder.finish();
  shown_ = std::move(builder.takePages().front());
  return shown_;
}

}  // namespace vantorel::viewer
