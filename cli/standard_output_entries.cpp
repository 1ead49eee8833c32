/*
 * Sends the bytes of each job straight to one stream, through a single sink that all the entries
 * share. The sink counts bytes across entries and reports them through a callback that fills in
 * the figures UnpackToStream holds. When the stream fails, StandardOutputLost passes the handler
 * in RunInTableOrder and ends here as an empty result.
 */
#include "cli/standard_output_entries.h"

#include <algorithm>
#include <chrono>

#include "archive/output/entry_writer.h"

namespace zond::cli {

class StandardOutputEntries::StreamSink : public Sink {
 public:
  StreamSink(std::ostream& out, StreamProgress progress) : out_(out), progress_(std::move(progress)) {}
  void Append(const char* data, size_t n) override {
    if (!out_.write(data, static_cast<std::streamsize>(n))) throw StandardOutputLost();
    written_ += n;
    if (!progress_) return;
    const auto now = std::chrono::steady_clock::now();
    // Calls within 100 ms of the last report, or of construction, only add to the count; a later
    // call or UnpackToStream's closing report makes up for them.
    if (now - told_ < std::chrono::milliseconds(100)) return;
    told_ = now;
    progress_(written_);
  }
  // What is written stays written: the fast inflater, which may need to take bytes back, is
  // not used for it.
  void Restart() override {}
  bool Restartable() const override { return false; }

 private:
  std::ostream& out_;
  StreamProgress progress_;
  uint64_t written_ = 0;
  std::chrono::steady_clock::time_point told_ = std::chrono::steady_clock::now();
};

StandardOutputEntries::StandardOutputEntries(std::ostream& out, StreamProgress progress)
    : sink_(std::make_unique<StreamSink>(out, std::move(progress))) {}

StandardOutputEntries::~StandardOutputEntries() = default;

Sink& StandardOutputEntries::Open(const EntryTarget&) { return *sink_; }

std::optional<UnpackResult> UnpackToStream(const OpenedArchive& archive,
                                           const std::vector<UnpackJob>& jobs, bool keep_going,
                                           std::ostream& out,
                                           const std::function<void(const UnpackProgress&)>& progress) {
  UnpackProgress figures;
  figures.entries_total = static_cast<uint32_t>(jobs.size());
  for (const UnpackJob& job : jobs) figures.bytes_total += archive.table.records[job.index].size;
  uint64_t before = 0;  // the bytes of the entries done
  StreamProgress told;
  if (progress) {
    // Refers to this call's figures and progress, so the sink holding it must not outlive them.
    told = [&](uint64_t written) {
      figures.bytes_done = std::min(written, figures.bytes_total);
      progress(figures);
    };
  }
  StandardOutputEntries output(out, told);
  try {
    UnpackResult result = RunInTableOrder(archive.table, jobs, keep_going, [&](const UnpackJob& job) {
      const EntryRecord& record = archive.table.records[job.index];
      UnpackEntry(archive.source, job.index, record, job.name, output);
      ++figures.entries_done;
      before += record.size;
      return uint64_t{record.size};
    });
    if (progress) {
      // Counts finished entries only: with entries of 100 and 50 bytes, the second failing after
      // 20, a report inside it can say 120, this one says 100.
      figures.bytes_done = std::min(before, figures.bytes_total);
      progress(figures);
    }
    return result;
  } catch (const StandardOutputLost&) {
    return std::nullopt;
  }
}

}  // namespace zond::cli
