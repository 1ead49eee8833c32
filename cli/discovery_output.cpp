/*
 * Supports the search for entry names: it keeps an output from replacing an input, loads word
 * lists, writes the results and shows progress. The input check belongs before the first write,
 * since it looks at the files as they are on disk. ProgressLine works by scope: construction draws
 * once and starts a thread, the thread redraws, and destruction stops it and blanks the line.
 */
#include "cli/discovery_output.h"

#include <cstdio>
#include <ostream>
#include <set>

#include "namebase/hash_name.h"
#include "namebase/name_base.h"
#include "namebase/name_list.h"
#include "platform/failure.h"
#include "platform/files.h"

namespace zond::cli {

void RefuseOutputAmongInputs(const std::string& option, const std::string& output,
                             const std::vector<std::pair<std::string, std::string>>& inputs) {
  // Without an identity for the output only the path texts are compared; testing `out` first also
  // keeps two empty optionals from counting as the same file.
  const std::optional<platform::FileIdentity> out = platform::IdentityOf(output);
  for (const auto& [what, path] : inputs) {
    if (path == output || (out && platform::IdentityOf(path) == out))
      throw Failure(option + " " + output + " is " + what + " " + path +
                    ": it would be replaced; write to another file (names merge joins lists)");
  }
}

std::vector<std::string> ReadWords(const std::vector<std::string>& paths) {
  std::vector<std::string> words;
  std::set<std::string> seen;
  for (const std::string& path : paths) {
    for (std::string& line : NameBaseLines(platform::ReadWholeFile(path))) {
      // The set takes its own copy before the line is moved away, and the first occurrence sets
      // the order: a, b, a gives a, b.
      if (!line.empty() && seen.insert(line).second) words.push_back(std::move(line));
    }
  }
  return words;
}

void WriteFound(const std::string& path, const std::vector<std::string>& names) {
  WriteNameList(path, names, false);
}

void WriteDoubtful(const std::string& path, const std::vector<DoubtfulName>& doubtful) {
  std::vector<std::string> lines;
  char chance[32];
  for (const DoubtfulName& d : doubtful) {
    std::snprintf(chance, sizeof chance, "%.4g", d.chance_wrong);
    lines.push_back(d.name + '\t' + Hex8(d.hash) + '\t' + chance + '\t' + d.family);
  }
  WriteNameList(path, lines, false);
}

std::string Estimate(double e) {
  char text[32];
  // The format is chosen before rounding, so 9.999 prints as 10.00 but 10 prints as 10.
  std::snprintf(text, sizeof text, e < 10 ? "%.2f" : "%.0f", e);
  return text;
}

std::string Grouped(uint64_t n) {
  std::string digits = std::to_string(n);
  // Going from the right keeps the positions still to come valid: 1234567 gets commas at 4 and
  // then at 1, giving 1,234,567.
  for (size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
  return digits;
}

ProgressLine::ProgressLine(const ZondConsole& console, bool draw, std::function<std::string(double)> text)
    : console_(console), text_(std::move(text)), start_(std::chrono::steady_clock::now()) {
  if (!draw) return;
  Draw(0);  // at once: the run may end before the first redraw
  thread_ = std::thread([this] {
    std::unique_lock<std::mutex> lock(mutex_);
    // The wait releases the mutex and tests stop_ with it held, so a stop set before the wait
    // begins is not missed. Draw runs with the mutex held.
    while (!wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stop_; }))
      Draw(std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count());
  });
}

void ProgressLine::Draw(double seconds) {
  std::string line = text_(seconds);
  const int columns = console_.err_columns ? console_.err_columns() : 80;
  // One column stays free so that the text does not wrap; '\r' returns only to the start of the
  // current row.
  if (columns > 1 && line.size() > static_cast<size_t>(columns - 1)) line.resize(static_cast<size_t>(columns - 1));
  const size_t width = line.size();
  // Spaces cover the rest of a longer line before: 15 characters after 20 get 5 spaces.
  if (line.size() < drawn_) line.append(drawn_ - line.size(), ' ');
  console_.err << '\r' << line << std::flush;
  drawn_ = width;
}

ProgressLine::~ProgressLine() {
  // No thread was started when drawing is off, so there is nothing to stop or blank.
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  // After the join nothing else touches drawn_, so it is read below without the lock.
  thread_.join();
  if (drawn_ > 0) console_.err << '\r' << std::string(drawn_, ' ') << '\r' << std::flush;
}

}  // namespace zond::cli
