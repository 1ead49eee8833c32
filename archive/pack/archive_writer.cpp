#include "archive/pack/archive_writer.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "archive/format/archive_format.h"
#include "namebase/hash_name.h"
#include "namebase/name_base.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/folder_walk.h"
#include "platform/temporary_files.h"
#include "platform/worker_threads.h"

namespace zond {
namespace {

constexpr size_t kBlock = 1 << 20;
constexpr uint64_t kFourGiB = uint64_t{1} << 32;

size_t FileNameStart(const std::string& path) {
  for (size_t i = path.size(); i > 0; --i) {
    if (platform::IsPathSeparator(path[i - 1])) return i;
  }
  return 0;
}

// The data region, gathered in a scratch file beside the archive while the table is not yet
// known. A compressed entry that turns out no smaller is written over again as stored.
class Spool {
 public:
  explicit Spool(const std::string& archive_path)
      : archive_path_(archive_path), file_(ScratchPath(archive_path)) {}

  uint64_t size() const { return size_; }
  // A full disk is reported for the archive: the scratch file is no name the user gave.
  void Write(const void* data, size_t n) {
    try {
      file_.WriteAt(size_, data, n);
    } catch (const Failure& failure) {
      throw Failure(failure.what(), archive_path_, failure.reason());
    }
    size_ += n;
  }
  // Drops everything from `position` on; the next write goes there.
  void Truncate(uint64_t position) { size_ = position; }
  // Copies the bytes [position, position + n) into the archive.
  void CopyRange(uint64_t position, uint64_t n, platform::AtomicOutputFile& out,
                 std::vector<char>& buffer) const {
    for (uint64_t left = n; left > 0;) {
      const size_t piece = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
      file_.ReadAt(position, buffer.data(), piece);
      out.Write(buffer.data(), piece);
      position += piece, left -= piece;
    }
  }

 private:
  // A temporary file of this process beside the archive (an interrupt removes it).
  static std::string ScratchPath(const std::string& archive_path) {
    return platform::NewTemporaryPath(archive_path.substr(0, FileNameStart(archive_path)));
  }

  std::string archive_path_;
  platform::ScratchFile file_;
  uint64_t size_ = 0;
};

// Streams one file into the spool: deflated when that is smaller, else stored.
class EntryPacker {
 public:
  // `read` counts up every byte of the files read (a file read again stored counts once).
  EntryPacker(int level, std::atomic<uint64_t>& read)
      : level_(level), in_(kBlock), out_(kBlock), counted_(read) {}

  // Fills record.size and record.zsize; the data goes to the spool at its current end.
  void Pack(const PackInput& input, Spool& spool, EntryRecord& record) {
    platform::InputFile file(input.path, platform::InputFile::Sharing::kReadOnly);
    const uint64_t expected = file.Size();
    CheckSize(input, expected);
    const uint64_t start = spool.size();
    if (level_ > 0 && expected > 0) {
      if (std::optional<uint64_t> packed = Deflate(input, file, spool, expected)) {
        record.size = static_cast<uint32_t>(read_);
        record.zsize = static_cast<uint32_t>(*packed);
        return;
      }
      spool.Truncate(start);
      counted_ -= read_;  // read again below
    }
    record.size = record.zsize = static_cast<uint32_t>(CopyStored(input, file, spool));
  }

  static void CheckSize(const PackInput& input, uint64_t size) {
    if (size >= kFourGiB)
      throw Failure("File \"" + input.name + "\" is 4 GiB or larger; a ZOND entry holds less");
  }

 private:

  // The packed size, or nothing as soon as the stream is no smaller than the file: it
  // cannot end smaller then. read_ is the file's size when the stream ran to its end.
  std::optional<uint64_t> Deflate(const PackInput& input, const platform::InputFile& file,
                                  Spool& spool, uint64_t expected) {
    z_stream z{};
    if (deflateInit(&z, level_) != Z_OK) throw Failure(kOutOfMemory);
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, deflateEnd);
    read_ = 0;
    uint64_t packed = 0;
    int flush = Z_NO_FLUSH;
    do {
      const size_t n = file.ReadAt(read_, in_.data(), in_.size());
      read_ += n;
      counted_ += n;
      CheckSize(input, read_);
      if (n == 0) flush = Z_FINISH;
      z.next_in = reinterpret_cast<Bytef*>(in_.data());
      z.avail_in = static_cast<uInt>(n);
      do {
        z.next_out = reinterpret_cast<Bytef*>(out_.data());
        z.avail_out = static_cast<uInt>(out_.size());
        if (deflate(&z, flush) == Z_STREAM_ERROR) throw Failure(kOutOfMemory);
        const size_t produced = out_.size() - z.avail_out;
        spool.Write(out_.data(), produced);
        packed += produced;
        if (packed >= std::max(expected, read_)) return std::nullopt;
      } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    return packed;
  }

  uint64_t CopyStored(const PackInput& input, const platform::InputFile& file, Spool& spool) {
    uint64_t copied = 0;
    while (size_t n = file.ReadAt(copied, in_.data(), in_.size())) {
      spool.Write(in_.data(), n);
      copied += n;
      counted_ += n;
      CheckSize(input, copied);
    }
    return copied;
  }

  int level_;
  std::vector<char> in_;
  std::vector<char> out_;
  std::atomic<uint64_t>& counted_;
  uint64_t read_ = 0;
};

// Packs the entries on all cores: each worker streams the entries it takes into a spool of
// its own; the data is then copied into the archive in table order. A failure reports the
// lowest entry that failed, whatever the number of workers.
class ParallelPacker {
 public:
  struct Entry {
    size_t spool = 0;
    uint64_t spool_offset = 0;
    EntryRecord record;
  };

  ParallelPacker(const std::vector<PlannedEntry>& inputs, const std::string& archive_path,
                 const PackOptions& options, const PackProgressReport& progress)
      : inputs_(inputs), entries_(inputs.size()) {
    const unsigned cores = options.workers > 0 ? options.workers : std::thread::hardware_concurrency();
    const size_t workers = std::clamp<size_t>(cores, 1, std::max<size_t>(inputs.size(), 1));
    for (size_t w = 0; w < workers; ++w) spools_.push_back(std::make_unique<Spool>(archive_path));
    if (progress) bytes_total_ = TotalSize(inputs);
    // Workers that the system gives no thread leave their entries to the others.
    platform::WorkerThreads threads(static_cast<unsigned>(workers), [this, &options](unsigned w) {
      Work(w, options.level);
      Finished();
    });
    const unsigned running = threads.RunOnCallerIfNone();
    if (progress) ReportProgressUntilDone(running, progress);
    threads.Join();
    if (failure_) std::rethrow_exception(failure_);
  }

  const Entry& entry(size_t i) const { return entries_[i]; }

  void CopyData(platform::AtomicOutputFile& archive) {
    std::vector<char> buffer(kBlock);
    for (const Entry& e : entries_)
      spools_[e.spool]->CopyRange(e.spool_offset, e.record.zsize, archive, buffer);
  }

 private:
  // The sizes as the plan found them, for the progress bar (a file that changes meanwhile
  // only makes the bar less exact).
  static uint64_t TotalSize(const std::vector<PlannedEntry>& inputs) {
    uint64_t total = 0;
    for (const PlannedEntry& input : inputs) total += input.size;
    return total;
  }

  void Finished() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++finished_;
    done_.notify_all();
  }

  // On the calling thread, about every 100 ms while the workers run, and once at the end.
  void ReportProgressUntilDone(unsigned running, const PackProgressReport& progress) {
    const auto report = [&] {
      std::vector<std::string> packed;
      {
        std::lock_guard<std::mutex> lock(packed_mutex_);
        packed.swap(packed_);
      }
      progress({files_done_.load(), inputs_.size(), std::min(bytes_read_.load(), bytes_total_),
                bytes_total_, std::move(packed)});
    };
    std::unique_lock<std::mutex> lock(mutex_);
    while (!done_.wait_for(lock, std::chrono::milliseconds(100), [&] { return finished_ >= running; })) {
      lock.unlock();
      report();
      lock.lock();
    }
    lock.unlock();
    report();
  }

  void Work(size_t w, int level) {
    try {
      EntryPacker packer(level, bytes_read_);
      for (size_t i; (i = next_++) < inputs_.size() && i < failed_at_;) {
        if (!Pack(packer, w, i)) return;
      }
    } catch (const std::bad_alloc&) {
      Fail(0, std::make_exception_ptr(Failure(kOutOfMemory)));
    }
  }

  bool Pack(EntryPacker& packer, size_t w, size_t i) {
    try {
      Entry& e = entries_[i];
      e.spool = w;
      e.spool_offset = spools_[w]->size();
      e.record.hash = inputs_[i].input.hash;
      packer.Pack(inputs_[i].input, *spools_[w], e.record);
      {
        std::lock_guard<std::mutex> lock(packed_mutex_);
        packed_.push_back(inputs_[i].input.name);
      }
      ++files_done_;
      return true;
    } catch (...) {
      Fail(i, std::current_exception());
      return false;
    }
  }

  void Fail(size_t i, std::exception_ptr failure) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (i < failed_at_) {
      failed_at_ = i;
      failure_ = failure;
    }
  }

  const std::vector<PlannedEntry>& inputs_;
  std::vector<Entry> entries_;
  std::vector<std::unique_ptr<Spool>> spools_;
  std::atomic<size_t> next_{0};
  std::atomic<size_t> failed_at_{SIZE_MAX};
  std::atomic<uint64_t> files_done_{0};
  std::atomic<uint64_t> bytes_read_{0};
  uint64_t bytes_total_ = 0;
  std::mutex packed_mutex_;
  std::vector<std::string> packed_;  // names packed since the last report
  std::mutex mutex_;
  std::condition_variable done_;
  unsigned finished_ = 0;
  std::exception_ptr failure_;
};

// An archive written into the folder being packed (or an older one there of the same name)
// is not packed into itself.
void DropTheArchiveItself(std::vector<PackInput>& inputs, const std::string& archive_path) {
  std::erase_if(inputs, [&archive_path](const PackInput& input) {
    return platform::SamePath(input.path, archive_path);
  });
}

// Why an archive cannot hold `count` entries, or "".
std::string CountProblem(size_t count, bool big_endian) {
  if (!big_endian && count > kLittleEndianCountLimit)
    return "Too many files for a little-endian archive: " + std::to_string(count) + " (at most 65535)";
  if (big_endian && count % 65536 == 0)
    return "A big-endian archive cannot hold " + std::to_string(count) +
           " files: a count that is a multiple of 65536 reads as little-endian";
  if (count > 0x7FFFFFFF) return "Too many files: " + std::to_string(count);
  return {};
}

// Every name whose hash an earlier one (in table order) has, against the first of them.
void FindSameHashes(const std::vector<PackInput>& sorted, std::vector<std::string>& problems) {
  size_t first = 0;
  for (size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i].hash != sorted[first].hash) {
      first = i;
      continue;
    }
    problems.push_back("Two files have the same hash " + Hex8(sorted[i].hash) + ": \"" +
                       sorted[first].name + "\" and \"" + sorted[i].name + "\"");
  }
}

// Each file opened for its size; what cannot be opened or is too large is a problem.
void PlanFiles(std::vector<PackInput> sorted, PackPlan& plan) {
  for (PackInput& input : sorted) {
    try {
      const uint64_t size = platform::InputFile(input.path, platform::InputFile::Sharing::kReadOnly).Size();
      EntryPacker::CheckSize(input, size);
      plan.entries.push_back({std::move(input), size});
    } catch (const Failure& failure) {
      plan.problems.push_back(failure.what());
    }
  }
}

// "__Unknown/HEX8", also with the extension that `unpack --guess-ext` gives it
// ("__Unknown/HEX8.dds"): the hash HEX8, which the entry had before it was unpacked.
std::optional<uint32_t> UnknownHashOf(const std::string& name) {
  const size_t end = UnknownName(0).size();
  if (name.size() > end + 1 && name[end] == '.' && name.find('/', end) == std::string::npos)
    return ParseUnknownName(name.substr(0, end));
  return ParseUnknownName(name);
}

}  // namespace

PackInput MakePackInput(const std::string& name, const std::string& path) {
  if (std::optional<uint32_t> hash = UnknownHashOf(name)) return {name, *hash, false, path};
  return {name, HashName(name), true, path};
}

std::vector<PackInput> CollectPackInputs(const std::string& folder, platform::SkippedFiles* skipped,
                                         std::vector<std::string>* unreadable) {
  std::vector<PackInput> inputs;
  platform::WalkResult walk = platform::ForEachRegularFile(
      folder, [&inputs](const std::string& name, const std::string& path) {
        inputs.push_back(MakePackInput(name, path));
      });
  if (unreadable == nullptr && !walk.unreadable.empty()) throw Failure(walk.unreadable.front());
  std::sort(inputs.begin(), inputs.end(),
            [](const PackInput& a, const PackInput& b) { return a.name < b.name; });
  if (skipped != nullptr) *skipped = walk.skipped;
  if (unreadable != nullptr) *unreadable = std::move(walk.unreadable);
  return inputs;
}

PackPlan PlanArchive(std::vector<PackInput> inputs, const std::string& archive_path,
                     const PackOptions& options) {
  PackPlan plan;
  DropTheArchiveItself(inputs, archive_path);
  if (std::string problem = CountProblem(inputs.size(), options.big_endian); !problem.empty()) {
    plan.problems.push_back(std::move(problem));
    return plan;
  }
  std::stable_sort(inputs.begin(), inputs.end(),
                   [](const PackInput& a, const PackInput& b) { return a.hash < b.hash; });
  FindSameHashes(inputs, plan.problems);
  try {
    platform::CheckCreatable(archive_path, platform::ReadOnlyFiles::kKept);
  } catch (const Failure& failure) {
    plan.problems.push_back(failure.what());
  }
  PlanFiles(std::move(inputs), plan);
  return plan;
}

PackResult WriteArchive(std::vector<PackInput> inputs, const std::string& archive_path,
                        const PackOptions& options, const PackProgressReport& progress) {
  const PackPlan plan = PlanArchive(std::move(inputs), archive_path, options);
  if (!plan.problems.empty()) throw Failure(plan.problems.front());
  return WritePlannedArchive(plan, archive_path, options, progress);
}

PackResult WritePlannedArchive(const PackPlan& plan, const std::string& archive_path,
                               const PackOptions& options, const PackProgressReport& progress) {
  const std::vector<PlannedEntry>& entries = plan.entries;
  platform::AtomicOutputFile archive(archive_path);
  ParallelPacker packer(entries, archive_path, options, progress);
  std::vector<EntryRecord> records(entries.size());
  const uint64_t data_start = kHeaderSize + kRecordSize * entries.size();
  uint64_t data_end = data_start;
  PackResult result;
  for (size_t i = 0; i < entries.size(); ++i) {
    const PackInput& input = entries[i].input;
    records[i] = packer.entry(i).record;
    if (data_end + records[i].zsize > kFourGiB)
      throw Failure("The archive's data would pass 4 GiB at \"" + input.name + "\"; offsets hold 32 bits");
    records[i].offset = static_cast<uint32_t>(data_end);
    data_end += records[i].zsize;
    if (!IsStored(records[i])) ++result.compressed;
    if (input.named) result.names.push_back(input.name);
  }
  const std::string table = EncodeHeaderAndTable(records, options.big_endian);
  archive.Write(table.data(), table.size());
  packer.CopyData(archive);
  archive.Commit();
  result.count = static_cast<uint32_t>(entries.size());
  result.archive_size = data_end;
  return result;
}

}  // namespace zond
