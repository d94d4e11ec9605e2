// Micro-benchmarks of the read loop's per-line work: classifying lines as a
// Wildcat log holds them, taking the caller fields, and writing detail lines.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/files/dos_text.h"
#include "common/formats/record.h"
#include "lister/bulletin.h"
#include "lister/classify.h"
#include "lister/look_ahead.h"

namespace {

using vantorel::CallerInfo;

// A line copied with the bytes classifyAndTake may read past its end.
struct Held {
  explicit Held(const std::string& line)
      : text(line + std::string(vantorel::DosTextReader::READABLE_PAST_END, '\0')),
        size(line.size()) {}
  std::string_view view() const { return std::string_view(text.data(), size); }
  std::string text;
  std::size_t size;
};

// One call as it stands in a log: most lines are of no interest.
const std::vector<std::string> CALL_LINES = {
    "14:02 Incoming call at 2400 bps\n",
    "14:02 JOHN SMITH [1] at 2400 bps on 1, 01-15-93\n",
    "14:02 * Databits:8 Parity:N Stopbits:1 ANSI Detected:Y MNP:Y CONF:0\n",
    "14:03 Joined conference 2 - Amiga Corner\n",
    "14:04 Read messages 1829-1845 in conference 4\n",
    "14:05 Downloaded PKZ204G.EXE (Zmodem) 202574 bytes\n",
    "14:07 Searched file areas for DOOM*\n",
    "14:08 Opened door TRADEWARS\n",
    "14:25 Left message #1411 to SYSOP\n",
    "14:26 Listed files in area 12\n",
    "14:29 Bulletin 5 read\n",
    "14:31 DROPPING CARRIER\n",
};

void classifyTypicalCall(benchmark::State& state) {
  std::vector<Held> lines;
  for (const std::string& line : CALL_LINES) lines.emplace_back(line);
  CallerInfo caller{};
  for (auto _ : state) {
    for (const Held& line : lines) {
      benchmark::DoNotOptimize(vantorel::classifyAndTake(line.view(), caller));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(CALL_LINES.size()));
}
BENCHMARK(classifyTypicalCall);

void classifyLineOfNoInterest(benchmark::State& state) {
  const Held line("14:05 Downloaded PKZ204G.EXE (Zmodem) 202574 bytes\n");
  CallerInfo caller{};
  for (auto _ : state) benchmark::DoNotOptimize(vantorel::classifyAndTake(line.view(), caller));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(classifyLineOfNoInterest);

void classifyLongLine(benchmark::State& state) {
  const Held line("14:05 " + std::string(492, 'x') + "\n");
  CallerInfo caller{};
  for (auto _ : state) benchmark::DoNotOptimize(vantorel::classifyAndTake(line.view(), caller));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size));
}
BENCHMARK(classifyLongLine);

// The read loop's first look over a block of such calls, as the reader holds
// it (CR LF lines), each available way.
void lookAheadOverABlock(benchmark::State& state) {
  const auto scan = static_cast<vantorel::LineScan>(state.range(0));
  if (!vantorel::lineScanAvailable(scan)) {
    state.SkipWithError("not on this machine");
    return;
  }
  std::string block;
  while (block.size() < 64 * 1024) {
    for (const std::string& line : CALL_LINES) block += line.substr(0, line.size() - 1) + "\r\n";
  }
  vantorel::LookAhead look;
  for (auto _ : state) {
    std::string_view text = block;
    // As the loop goes on after each look: past the lines it took in.
    do {
      vantorel::lookAhead(text, 499, look, scan);
      text.remove_prefix(look.end);
    } while (look.end > 0);
    benchmark::DoNotOptimize(look.lineCount);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(block.size()));
}
// 0 Plain, 1 Baseline, 2 Avx2
BENCHMARK(lookAheadOverABlock)->ArgName("scan")->Arg(0)->Arg(1)->Arg(2);

// Each kind of line the loop hands over, classified and taken as the run
// takes it: in one pass, where the reader holds it, with the bytes after it.
void classifyAndTake(benchmark::State& state) {
  const std::string& line = CALL_LINES[static_cast<std::size_t>(state.range(0))];
  const std::string held = line + std::string(vantorel::DosTextReader::READABLE_PAST_END, '\0');
  CallerInfo caller{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        vantorel::classifyAndTake(std::string_view(held.data(), line.size()), caller));
    benchmark::DoNotOptimize(caller);
  }
  state.SetItemsProcessed(state.iterations());
}
// 1 sign-on, 2 connect details, 11 carrier drop
BENCHMARK(classifyAndTake)->ArgName("line")->Arg(1)->Arg(2)->Arg(11);

void writeDropLine(benchmark::State& state) {
  vantorel::ConfigRecord record{};
  vantorel::setSlot(record.detail1Code, "@0F@");
  vantorel::setSlot(record.detail2Code, "@09@");
  vantorel::setSlot(record.detail3Code, "@0B@");
  vantorel::setSlot(record.bbsName, "YOUR BBS NAME           ");
  CallerInfo caller{};
  vantorel::classifyAndTake(Held(CALL_LINES[1]).view(), caller);
  vantorel::classifyAndTake(Held(CALL_LINES[11]).view(), caller);
  std::string out;
  out.reserve(64 * 1024);
  vantorel::BulletinWriter writer;
  writer.begin(out, record);
  for (auto _ : state) {
    writer.addDrop(out, caller);
    if (out.size() > 60 * 1024) out.clear();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(writeDropLine);

}  // namespace
