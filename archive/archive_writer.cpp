/*
 * Packs files into one archive. WriteArchive drops the archive's own path, checks the count, sorts
 * the inputs by hash and refuses two equal hashes before any data is packed. Worker threads then
 * deflate or store each file into scratch spools, because an entry's offset depends on the packed
 * sizes of the entries before it. Once all sizes are known, the offsets are assigned, and the
 * header, the table and the spooled data are written front to back and committed last.
 */
#include "archive/archive_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <system_error>
#include <thread>

#include "archive/archive_format.h"
#include "namebase/hash_name.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/temporary_files.h"

namespace zond {
namespace {

// Size of the read, deflate and copy buffers, so memory grows with the number of workers and not
// with the size of the files.
constexpr size_t kBlock = 1 << 20;
// The first value a 32-bit field cannot hold: an entry's size must stay below it, and the
// archive's data may not end beyond it.
constexpr uint64_t kFourGiB = uint64_t{1} << 32;
constexpr char kUnknownPrefix[] = "__Unknown/";

// Reads the hash back from a name such as "__Unknown/0012ABCD", which gives 0x0012ABCD. The name
// must be the prefix and exactly eight hex digits; anything else gives nothing, and MakePackInput
// hashes it as an ordinary name.
std::optional<uint32_t> UnknownHash(const std::string& name) {
  const std::string prefix = kUnknownPrefix;
  if (name.size() != prefix.size() + 8 || name.compare(0, prefix.size(), prefix) != 0) return {};
  const std::string digits = name.substr(prefix.size());
  // Checked first so that stoul below cannot throw: eight hex digits are a valid number and at
  // most 0xFFFFFFFF.
  if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isxdigit(c); }))
    return {};
  return static_cast<uint32_t>(std::stoul(digits, nullptr, 16));
}

// The index just past the last separator: 4 for "out/a.dat", 0 for "a.dat", where the folder part
// is empty.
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
  explicit Spool(const std::string& archive_path) {
    // A temporary file of this process beside the archive, which an interrupt removes.
    const platform::TemporaryFileStep step;
    path_ = platform::NewTemporaryPath(archive_path.substr(0, FileNameStart(archive_path)));
    // Opened for writing and reading back, and in binary mode so that no byte is translated on
    // Windows.
    file_ = std::fopen(path_.c_str(), "w+b");
    // A throw here skips the destructor, since the object was never completed, so there is no null
    // file to close.
    if (file_ == nullptr)
      throw Failure(CannotCreateFileMessage(platform::AbsolutePath(path_), platform::LastSystemErrorText()));
    platform::RegisterTemporaryFile(path_);
  }
  ~Spool() {
    // Closed before it is removed, as Windows does not normally delete an open file.
    std::fclose(file_);
    const platform::TemporaryFileStep step;
    platform::RemoveFile(path_);
    platform::UnregisterTemporaryFile(path_);
  }
  // A copy would close and remove the same file twice.
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  // The logical end of the data, where the next entry starts; after Truncate the file itself may
  // be longer.
  uint64_t size() const { return size_; }
  void Write(const void* data, size_t n) {
    if (std::fwrite(data, 1, n, file_) != n) throw Failure(kStreamWriteError);
    size_ += n;
  }
  // Drops everything from `position` on; the next write goes there.
  void Truncate(uint64_t position) {
    // The file is not shortened. Old bytes past the position are overwritten later or lie outside
    // every range an entry refers to.
    Seek(position);
    size_ = position;
  }
  // Copies the bytes [position, position + n) into the archive.
  void CopyRange(uint64_t position, uint64_t n, platform::AtomicOutputFile& out,
                 std::vector<char>& buffer) {
    // C requires a seek between writing and reading the same stream. It also moves the write
    // position, so ranges are copied only after the last Write.
    Seek(position);
    for (uint64_t left = n; left > 0;) {
      const size_t piece = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
      if (std::fread(buffer.data(), 1, piece, file_) != piece) throw Failure(kStreamReadError);
      out.Write(buffer.data(), piece);
      left -= piece;
    }
  }

 private:
  void Seek(uint64_t position) {
#if defined(_WIN32)
    int rc = _fseeki64(file_, static_cast<long long>(position), SEEK_SET);
#else
    int rc = fseeko(file_, static_cast<off_t>(position), SEEK_SET);
#endif
    if (rc != 0) throw Failure(kStreamWriteError);
  }

  std::string path_;
  std::FILE* file_ = nullptr;
  uint64_t size_ = 0;
};

// Streams one file into the spool: deflated when that is smaller, else stored.
class EntryPacker {
 public:
  explicit EntryPacker(int level) : level_(level), in_(kBlock), out_(kBlock) {}

  // Fills record.size and record.zsize; the data goes to the spool at its current end.
  void Pack(const PackInput& input, Spool& spool, EntryRecord& record) {
    platform::InputFile file(input.path, platform::InputFile::Sharing::kReadOnly);
    // The size at opening only decides whether and how far to try deflating; the record gets the
    // number of bytes really read.
    const uint64_t expected = file.Size();
    CheckSize(input, expected);
    const uint64_t start = spool.size();
    // An empty file skips deflate, whose output is never empty, and is stored with both sizes 0.
    if (level_ > 0 && expected > 0) {
      if (std::optional<uint64_t> packed = Deflate(input, file, spool, expected)) {
        record.size = static_cast<uint32_t>(read_);
        record.zsize = static_cast<uint32_t>(*packed);
        return;
      }
      // Deflate has already spooled part of its output. Dropping it puts the stored copy at the
      // offset that was noted for this entry.
      spool.Truncate(start);
    }
    record.size = record.zsize = static_cast<uint32_t>(CopyStored(input, file, spool));
  }

 private:
  static void CheckSize(const PackInput& input, uint64_t size) {
    // Tested on the opened file and again while reading, since a file can grow meanwhile.
    // 4294967295 bytes is the largest size that passes, so the casts to 32 bits in Pack lose
    // nothing.
    if (size >= kFourGiB)
      throw Failure("File \"" + input.name + "\" is 4 GiB or larger; a ZOND entry holds less");
  }

  // The packed size, or nothing as soon as the stream is no smaller than the file: it
  // cannot end smaller then. read_ is the file's size when the stream ran to its end.
  std::optional<uint64_t> Deflate(const PackInput& input, const platform::InputFile& file,
                                  Spool& spool, uint64_t expected) {
    // Zeroed because deflateInit reads the allocator fields, where null selects zlib's own
    // allocator.
    z_stream z{};
    if (deflateInit(&z, level_) != Z_OK) throw Failure(kOutOfMemory);
    // Frees the deflate state on each way out, including the early return and a throw from the
    // spool.
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, deflateEnd);
    read_ = 0;
    uint64_t packed = 0;
    int flush = Z_NO_FLUSH;
    do {
      const size_t n = file.ReadAt(read_, in_.data(), in_.size());
      read_ += n;
      CheckSize(input, read_);
      // The end is found by an empty read, not by the expected size, and that last round passes
      // Z_FINISH with no input to flush the rest.
      if (n == 0) flush = Z_FINISH;
      z.next_in = reinterpret_cast<Bytef*>(in_.data());
      z.avail_in = static_cast<uInt>(n);
      do {
        z.next_out = reinterpret_cast<Bytef*>(out_.data());
        z.avail_out = static_cast<uInt>(out_.size());
        // Z_BUF_ERROR is let through: it only means no progress was possible, as when the previous
        // call filled the buffer exactly and nothing was left.
        if (deflate(&z, flush) == Z_STREAM_ERROR) throw Failure(kOutOfMemory);
        const size_t produced = out_.size() - z.avail_out;
        spool.Write(out_.data(), produced);
        packed += produced;
        // With a file of 1000 bytes, 999 packed bytes are kept and the 1000th gives up. The larger
        // of the two sizes is used so that a file that grew is measured by what was read.
        if (packed >= std::max(expected, read_)) return std::nullopt;
      } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    return packed;
  }

  // Reads by position from 0, so it does not matter how far Deflate got in the same file.
  uint64_t CopyStored(const PackInput& input, const platform::InputFile& file, Spool& spool) {
    uint64_t copied = 0;
    while (size_t n = file.ReadAt(copied, in_.data(), in_.size())) {
      spool.Write(in_.data(), n);
      copied += n;
      CheckSize(input, copied);
    }
    return copied;
  }

  int level_;
  std::vector<char> in_;
  std::vector<char> out_;
  // Bytes Deflate has read so far; Pack uses it only when Deflate returned a size.
  uint64_t read_ = 0;
};

// Packs the entries on all cores: each worker streams the entries it takes into a spool of
// its own; the data is then copied into the archive in table order. A failure reports the
// lowest entry that failed, whatever the number of workers.
class ParallelPacker {
 public:
  // Where an entry's data waits until CopyData. Only the worker that took the index writes the
  // slot, and it is read after the join, so it needs no lock. record.offset is left to
  // WriteArchive.
  struct Entry {
    size_t spool = 0;
    uint64_t spool_offset = 0;
    EntryRecord record;
  };

  ParallelPacker(const std::vector<PackInput>& inputs, const std::string& archive_path,
                 const PackOptions& options)
      : inputs_(inputs), entries_(inputs.size()) {
    const unsigned cores = options.workers > 0 ? options.workers : std::thread::hardware_concurrency();
    // hardware_concurrency may return 0, and there may be no inputs, so at least one worker is
    // kept. With 8 cores and 3 inputs there are 3.
    const size_t workers = std::clamp<size_t>(cores, 1, std::max<size_t>(inputs.size(), 1));
    // All spools exist before the first thread starts, so the vector never changes under a running
    // worker.
    for (size_t w = 0; w < workers; ++w) spools_.push_back(std::make_unique<Spool>(archive_path));
    std::vector<std::thread> threads;
    try {
      for (size_t w = 0; w < workers; ++w)
        threads.emplace_back([this, w, &options] { Work(w, options.level); });
    } catch (const std::system_error&) {
      // The system gives no more threads: the ones running take every entry.
      if (threads.empty()) Work(0, options.level);
    }
    // All workers must be done before failure_, the entries or the spools are read without the
    // lock.
    for (std::thread& t : threads) t.join();
    if (failure_) std::rethrow_exception(failure_);
  }

  const Entry& entry(size_t i) const { return entries_[i]; }

  void CopyData(platform::AtomicOutputFile& archive) {
    std::vector<char> buffer(kBlock);
    // The order must be the one in which WriteArchive assigned offsets, with no gaps, or the table
    // would point at the wrong bytes.
    for (const Entry& e : entries_)
      spools_[e.spool]->CopyRange(e.spool_offset, e.record.zsize, archive, buffer);
  }

 private:
  void Work(size_t w, int level) {
    try {
      EntryPacker packer(level);
      // Indexes are handed out in rising order, one worker each. If entry 5 fails while another
      // worker is on 3, entry 3 is still finished and replaces the failure if it fails too;
      // indexes above 5 are no longer started.
      for (size_t i; (i = next_++) < inputs_.size() && i < failed_at_;) {
        if (!Pack(packer, w, i)) return;
      }
    } catch (const std::bad_alloc&) {
      // Running out of memory outside an entry is reported as entry 0, which stops every worker at
      // its next index.
      Fail(0, std::make_exception_ptr(Failure(kOutOfMemory)));
    }
  }

  bool Pack(EntryPacker& packer, size_t w, size_t i) {
    try {
      Entry& e = entries_[i];
      e.spool = w;
      // Taken before packing, because the data goes to the spool's current end.
      e.spool_offset = spools_[w]->size();
      e.record.hash = inputs_[i].hash;
      packer.Pack(inputs_[i], *spools_[w], e.record);
      return true;
    } catch (...) {
      // An exception that left the thread would terminate the process, so it is kept for the
      // constructor to rethrow after the join.
      Fail(i, std::current_exception());
      return false;
    }
  }

  void Fail(size_t i, std::exception_ptr failure) {
    // The lock makes the comparison and both stores one step; failed_at_ is also atomic because
    // Work reads it without the lock.
    std::lock_guard<std::mutex> lock(mutex_);
    if (i < failed_at_) {
      failed_at_ = i;
      failure_ = failure;
    }
  }

  // Held by reference, so the caller's vector must outlive the packer and stay unchanged.
  const std::vector<PackInput>& inputs_;
  std::vector<Entry> entries_;
  std::vector<std::unique_ptr<Spool>> spools_;
  std::atomic<size_t> next_{0};
  std::atomic<size_t> failed_at_{SIZE_MAX};
  std::mutex mutex_;
  std::exception_ptr failure_;
};

// An archive written into the folder being packed (or an older one there of the same name)
// is not packed into itself.
void DropTheArchiveItself(std::vector<PackInput>& inputs, const std::string& archive_path) {
  namespace fs = std::filesystem;
  // Paths are compared as normalized text, so "a/./b" equals "a/b" and the archive need not exist
  // yet.
  const fs::path archive = fs::absolute(archive_path).lexically_normal();
  std::erase_if(inputs, [&archive](const PackInput& input) {
    return fs::absolute(input.path).lexically_normal() == archive;
  });
}

void CheckCount(size_t count, bool big_endian) {
  if (!big_endian && count > kLittleEndianCountLimit)
    throw Failure("Too many files for a little-endian archive: " + std::to_string(count) +
                  " (at most 65535)");
  // The reader infers the byte order from the count. 65536 is 0x00010000, which reversed reads as
  // 256, within the little-endian limit. Zero is refused too, so an empty archive can only be
  // little-endian.
  if (big_endian && count % 65536 == 0)
    throw Failure("A big-endian archive cannot hold " + std::to_string(count) +
                  " files: a count that is a multiple of 65536 reads as little-endian");
  // The reader takes the count as signed, and a negative one would read as no entries.
  if (count > 0x7FFFFFFF) throw Failure("Too many files: " + std::to_string(count));
}

// Needs the inputs sorted by hash, so that equal hashes are neighbours. A record holds no name, so
// nothing else would tell the two apart.
void CheckUniqueHashes(const std::vector<PackInput>& sorted) {
  for (size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i].hash == sorted[i - 1].hash)
      throw Failure("Two files have the same hash " + Hex8(sorted[i].hash) + ": \"" +
                    sorted[i - 1].name + "\" and \"" + sorted[i].name + "\"");
  }
}

// The low byte goes first: 3 becomes 03 00 00 00, or 00 00 00 03 when reversed.
void PutWord(std::string& bytes, uint32_t w, bool big_endian) {
  if (big_endian) ReverseDword(w);
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((w >> (8 * i)) & 0xFF));
}

std::string HeaderAndTable(const std::vector<EntryRecord>& records, bool big_endian) {
  std::string bytes;
  bytes.reserve(kHeaderSize + kRecordSize * records.size());
  const uint32_t count = static_cast<uint32_t>(records.size());
  PutWord(bytes, 0, false);  // word0 and word1 are never reversed
  PutWord(bytes, 0, false);
  PutWord(bytes, 0, big_endian);  // word2 goes with the count
  PutWord(bytes, count, big_endian);
  PutWord(bytes, 0, false);
  for (const EntryRecord& r : records) {
    // The field order must match ReadRecord.
    for (uint32_t w : {r.hash, r.offset, r.size, r.zsize}) PutWord(bytes, w, big_endian);
  }
  return bytes;
}

}  // namespace

PackInput MakePackInput(const std::string& name, const std::string& path) {
  // The hash is taken over as it is, and the input is marked unnamed so that WriteArchive leaves
  // it out of the reported names.
  if (std::optional<uint32_t> hash = UnknownHash(name)) return {name, *hash, false, path};
  return {name, HashName(name), true, path};
}

std::vector<PackInput> CollectPackInputs(const std::string& folder, SkippedFiles* skipped) {
  namespace fs = std::filesystem;
  std::vector<PackInput> inputs;
  SkippedFiles counts;
  const fs::path root(folder);
  // Anything that cannot be looked at fails the run naming it: no file is left out unseen.
  const auto fail = [](const fs::path& path, const std::error_code& error) {
    throw Failure(CannotOpenFileMessage(platform::AbsolutePath(path.string()),
                                        CleanSystemText(error.message())));
  };
  std::error_code error;
  fs::recursive_directory_iterator it(root, error), end;
  if (error) fail(root, error);
  while (it != end) {
    const fs::path path = it->path();
    // The status of the entry itself, not of a link's target, so links are counted and never
    // packed.
    const fs::file_type type = it->symlink_status(error).type();
    if (error) fail(path, error);
    switch (type) {
      case fs::file_type::regular:
        // Names are relative to the folder and use "/" on every system, which the unknown prefix
        // also relies on.
        inputs.push_back(MakePackInput(path.lexically_relative(root).generic_string(), path.string()));
        break;
      case fs::file_type::directory: break;  // entered next
      case fs::file_type::symlink: ++counts.symbolic_links; break;
      case fs::file_type::fifo: ++counts.fifos; break;
      case fs::file_type::socket: ++counts.sockets; break;
      case fs::file_type::block:
      case fs::file_type::character: ++counts.devices; break;
      default: ++counts.others; break;
    }
    it.increment(error);
    // A failed increment turns the iterator into the end one, so without this check the loop would
    // stop quietly with files missing. After a directory the failure most likely came from
    // entering it, so that path is named.
    if (error) fail(type == fs::file_type::directory ? path : root, error);
  }
  // Directory order is unspecified; sorting makes the result repeatable.
  std::sort(inputs.begin(), inputs.end(),
            [](const PackInput& a, const PackInput& b) { return a.name < b.name; });
  if (skipped != nullptr) *skipped = counts;
  return inputs;
}

PackResult WriteArchive(std::vector<PackInput> inputs, const std::string& archive_path,
                        const PackOptions& options) {
  // Comes before the count check, so that the archive itself does not count towards the limits.
  DropTheArchiveItself(inputs, archive_path);
  CheckCount(inputs.size(), options.big_endian);
  std::stable_sort(inputs.begin(), inputs.end(),
                   [](const PackInput& a, const PackInput& b) { return a.hash < b.hash; });
  CheckUniqueHashes(inputs);

  platform::AtomicOutputFile archive(archive_path);
  ParallelPacker packer(inputs, archive_path, options);
  std::vector<EntryRecord> records(inputs.size());
  const uint64_t data_start = kHeaderSize + kRecordSize * inputs.size();
  // Data starts right after the table. Two entries of 100 and 50 packed bytes start at 20 + 2 * 16
  // = 52 and at 152, and the file ends at 202.
  uint64_t data_end = data_start;
  PackResult result;
  for (size_t i = 0; i < inputs.size(); ++i) {
    records[i] = packer.entry(i).record;
    if (data_end + records[i].zsize > kFourGiB)
      throw Failure("The archive's data would pass 4 GiB at \"" + inputs[i].name +
                    "\"; offsets hold 32 bits");
    records[i].offset = static_cast<uint32_t>(data_end);
    data_end += records[i].zsize;
    if (!IsStored(records[i])) ++result.compressed;
    if (inputs[i].named) result.names.push_back(inputs[i].name);
  }
  const std::string table = HeaderAndTable(records, options.big_endian);
  archive.Write(table.data(), table.size());
  packer.CopyData(archive);
  // Reached only when the table and all the data have been written; a failure before this throws
  // past it.
  archive.Commit();
  result.count = static_cast<uint32_t>(inputs.size());
  result.archive_size = data_end;
  return result;
}

}  // namespace zond
