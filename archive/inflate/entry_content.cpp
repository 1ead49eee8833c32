#include "archive/inflate/entry_content.h"

#include <algorithm>
#include <memory>

#include "archive/inflate/GZipFuncs.h"
#include "platform/failure.h"

namespace zond {
namespace {

// Raised by HeadSink once it holds what was asked for, to end the inflation early; caught by
// ReadEntryHead alone.
struct HeadComplete {};

class HeadSink : public Sink {
 public:
  explicit HeadSink(size_t wanted) : wanted_(wanted) {}
  void Append(const char* data, size_t n) override {
    head_.append(data, std::min(n, wanted_ - head_.size()));
    if (head_.size() == wanted_) throw HeadComplete{};
  }
  void Restart() override { head_.clear(); }
  std::string& head() { return head_; }

 private:
  size_t wanted_;
  std::string head_;
};

// As the unpacking does: data the archive does not hold in full fails before it is read.
void RequireData(const ByteSource& archive, uint64_t offset, uint64_t length) {
  if (length > 0 && offset + length > archive.Size()) throw Failure(kStreamReadError);
}

}  // namespace

std::string ReadEntryHead(const ByteSource& archive, const EntryRecord& record, size_t n) {
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(n, record.size));
  if (wanted == 0) return {};
  HeadSink sink(wanted);
  try {
    if (IsStored(record)) {
      RequireData(archive, record.offset, record.size);
      sink.AppendRange(archive, record.offset, wanted);
    } else {
      RequireData(archive, record.offset, record.zsize);
      ReadStream packed(archive, record.offset, record.zsize);
      InflateEntry(packed, static_cast<int32_t>(record.zsize), record.size, sink);
    }
  } catch (const HeadComplete&) {
  }
  return std::move(sink.head());
}

void ReadEntryContent(const ByteSource& archive, const EntryRecord& record, Sink& output) {
  if (IsStored(record)) {
    RequireData(archive, record.offset, record.size);
    output.AppendRange(archive, record.offset, record.size);
    return;
  }
  RequireData(archive, record.offset, record.zsize);
  ReadStream packed(archive, record.offset, record.zsize);
  InflateEntry(packed, static_cast<int32_t>(record.zsize), record.size, output);
}

}  // namespace zond
