#include "cli/standard_output_entries.h"

#include "archive/output/entry_writer.h"

namespace zond::cli {

class StandardOutputEntries::StreamSink : public Sink {
 public:
  explicit StreamSink(std::ostream& out) : out_(out) {}
  void Append(const char* data, size_t n) override {
    if (!out_.write(data, static_cast<std::streamsize>(n))) throw StandardOutputLost();
  }
  // What is written stays written: the fast inflater, which may need to take bytes back, is
  // not used for it.
  void Restart() override {}
  bool Restartable() const override { return false; }

 private:
  std::ostream& out_;
};

StandardOutputEntries::StandardOutputEntries(std::ostream& out)
    : sink_(std::make_unique<StreamSink>(out)) {}

StandardOutputEntries::~StandardOutputEntries() = default;

Sink& StandardOutputEntries::Open(const EntryTarget&) { return *sink_; }

std::optional<UnpackResult> UnpackToStream(const OpenedArchive& archive,
                                           const std::vector<UnpackJob>& jobs,
                                           bool keep_going, std::ostream& out) {
  StandardOutputEntries output(out);
  try {
    return RunInTableOrder(archive.table, jobs, keep_going, [&](const UnpackJob& job) {
      const EntryRecord& record = archive.table.records[job.index];
      UnpackEntry(archive.source, job.index, record, job.name, output);
      return uint64_t{record.size};
    });
  } catch (const StandardOutputLost&) {
    return std::nullopt;
  }
}

}  // namespace zond::cli
