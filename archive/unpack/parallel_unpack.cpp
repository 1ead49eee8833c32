#include "archive/unpack/parallel_unpack.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <climits>
#include <thread>

#include "archive/inflate/stage_times.h"
#include "archive/output/entry_writer.h"
#include "archive/output/file_writer_thread.h"
#include "archive/unpack/collision_groups.h"
#include "platform/failure.h"
#include "platform/worker_threads.h"

namespace zond {
namespace {

struct Job {
  uint32_t index;
  std::string name;
};

// The groups of jobs that one worker writes in table order (collision_groups.h).
std::vector<std::vector<uint32_t>> JobGroups(const std::vector<Job>& jobs) {
  std::vector<std::string> names;
  names.reserve(jobs.size());
  for (const Job& job : jobs) names.push_back(job.name);
  return CollisionGroups(names);
}

// Groups of at least this many bytes are taken first, largest first, so that they do not start
// last and leave the other workers idle at the end; the rest follow in table order.
constexpr uint64_t kLargeGroup = uint64_t{4} << 20;

// The most writer threads of one worker, and the work waiting for a writer (in bytes, a file
// counting as FileWriterThread's share) up to which it is taken to keep up.
constexpr unsigned kMostWriterThreads = 4;
constexpr size_t kGroupsPerWriter = 16;
constexpr uint64_t kKeepingUp = uint64_t{1} << 20;

// One worker's output when names are given in table order: every entry goes on to the real
// output, but a complete one is held back (CommitLater) and handed to the run.
class OrderedOutput : public EntryOutput {
 public:
  using Completed = std::function<void(uint32_t index, std::unique_ptr<HeldEntry> held)>;
  OrderedOutput(std::unique_ptr<EntryOutput> output, Completed completed)
      : output_(std::move(output)), completed_(std::move(completed)) {}
  void MakeFolders(const EntryTarget& entry) override { output_->MakeFolders(entry); }
  Sink& Open(const EntryTarget& entry) override {
    index_ = entry.index;
    return output_->Open(entry);
  }
  void Commit() override { completed_(index_, output_->CommitLater()); }
  void Drop(const std::string& message) override { output_->Drop(message); }

 private:
  std::unique_ptr<EntryOutput> output_;
  Completed completed_;
  uint32_t index_ = 0;
};

// The shared state of one parallel run: workers take whole groups, the large ones first;
// without keep_going none starts an entry after the lowest failure seen so far, so every entry
// before the reported failure is done, as in a run on one worker. With several workers or
// writers and without keep_going the files get their names in table order (OrderedOutput,
// Completed):
// an entry is named only once every entry before it is, none after the first failure, so the
// tree is the one a run on one worker leaves, whatever was under way when the failure came.
class Run {
 public:
  Run(const ByteSource& archive, const RecordTable& table, const ParallelUnpackOptions& options,
      std::vector<Job> jobs)
      : archive_(archive), table_(table), options_(options), jobs_(std::move(jobs)),
        groups_(JobGroups(jobs_)), group_bytes_(GroupBytes()), order_(TakingOrder()),
        cores_(std::max(1u, options_.cores ? options_.cores : std::thread::hardware_concurrency())),
        in_order_((Workers() > 1 || WriterThreads() > 1 || LargeGroupsGetAWriter()) &&
                  !options_.keep_going),
        held_(in_order_ ? jobs_.size() : 0) {
    for (const Job& job : jobs_) bytes_total_ += table_.records[job.index].size;
  }

  UnpackResult Execute() {
    start_ = std::chrono::steady_clock::now();
    // Workers that the system gives no thread leave their groups to the others (or this
    // thread does all the work).
    platform::WorkerThreads threads(Workers(), [this](unsigned) { Work(); });
    const unsigned running = threads.RunOnCallerIfNone();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      running_ = running;
    }
    ReportProgressUntilDone();
    threads.Join();
    AddRunTimes();
    held_.clear();  // the entries after a failure: their temporary files go
    return Result();
  }

 private:
  // One worker with its writers: the worker inflates the entries of the groups it takes, and
  // each group goes to the writer with the least work waiting, which makes, writes (or copies)
  // and renames its files in order, on a thread of its own when there are cores for it, and
  // reports each outcome, so only it counts an entry done.
  void Work() {
    if (StageTimes::Enabled())
      StageTimes::Add(Stage::kThreadStart, std::chrono::steady_clock::now() - start_);
    {
      Writers writers(*this);
      for (unsigned k = 0; k < std::max(1u, WriterThreads()); ++k) writers.Add(WriterThreads() > 0);
      while (true) {
        const size_t k = next_group_++;
        if (k >= order_.size()) break;
        const uint32_t g = order_[k];
        const std::vector<uint32_t>& group = groups_[g];
        if (Stopped(jobs_[group.front()].index)) continue;
        FileWriterThread& writer = writers.For(g);
        for (uint32_t j : group) {
          if (Stopped(jobs_[j].index)) break;
          writer.Begin(j, g);
          // With keep_going the group goes on: every entry is written or reported.
          if (!Unpack(jobs_[j], writer) && !options_.keep_going) break;
        }
      }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    ends_.push_back(std::chrono::steady_clock::now());
    if (++finished_ == running_) done_.notify_all();
  }

  void AddRunTimes() {
    if (!StageTimes::Enabled() || ends_.empty()) return;
    const auto last = *std::max_element(ends_.begin(), ends_.end());
    StageTimes::Add(Stage::kRun, last - start_);
    for (const auto& end : ends_) StageTimes::Add(Stage::kTailIdle, last - end);
  }

  // The output of one writer; with names given in table order, complete entries are held.
  std::unique_ptr<EntryOutput> MakeOutput() {
    std::unique_ptr<EntryOutput> output = options_.make_output();
    if (!in_order_) return output;
    return std::make_unique<OrderedOutput>(
        std::move(output), [this](uint32_t index, std::unique_ptr<HeldEntry> held) {
          Completed(index, std::move(held));
        });
  }

  // The writers of one worker, with the outputs they write to. The next group goes to the
  // current writer while it keeps up (a writer woken for every file costs more than it
  // saves), else to the one with the least work waiting. Where the worker writes its own
  // files, a large group gets a writer thread of its own all the same, made when the first
  // comes: the large groups end a run, and their writing then overlaps their inflation.
  class Writers {
   public:
    explicit Writers(Run& run) : run_(run) {}
    void Add(bool threaded) {
      outputs_.push_back(run_.MakeOutput());
      writers_.push_back(std::make_unique<FileWriterThread>(
          *outputs_.back(),
          [this](uint32_t j, const std::string* failure) { run_.Outcome(j, failure); },
          [this](uint32_t j) { return run_.Stopped(run_.jobs_[j].index); }, threaded,
          &run_.bytes_written_));
    }
    FileWriterThread& For(uint32_t group) {
      if (!writers_[0]->threaded() && run_.LargeGroupsGetAWriter() && run_.IsLarge(group)) {
        if (writers_.size() == 1) Add(true);
        return *writers_[1];
      }
      if (writers_[current_]->Backlog() > kKeepingUp) {
        current_ = static_cast<size_t>(
            std::min_element(writers_.begin(), writers_.end(),
                             [](const auto& a, const auto& b) { return a->Backlog() < b->Backlog(); }) -
            writers_.begin());
      }
      return *writers_[current_];
    }

   private:
    Run& run_;
    std::vector<std::unique_ptr<EntryOutput>> outputs_;  // outlive their writers
    std::vector<std::unique_ptr<FileWriterThread>> writers_;
    size_t current_ = 0;
  };

  // With several workers the large groups first by falling size, then the others in table
  // order (groups are numbered by their first job), so names given in table order follow the
  // work closely; one worker keeps table order, so its run stops exactly at the first failing
  // entry.
  std::vector<uint32_t> TakingOrder() const {
    std::vector<uint32_t> order(groups_.size());
    std::iota(order.begin(), order.end(), 0u);
    if (Workers() == 1) return order;
    const auto large = [this](uint32_t g) { return IsLarge(g) ? group_bytes_[g] : 0; };
    std::stable_sort(order.begin(), order.end(),
                     [&large](uint32_t a, uint32_t b) { return large(a) > large(b); });
    return order;
  }

  std::vector<uint64_t> GroupBytes() const {
    std::vector<uint64_t> bytes(groups_.size());
    for (size_t g = 0; g < groups_.size(); ++g) {
      for (uint32_t j : groups_[g]) bytes[g] += table_.records[jobs_[j].index].size;
    }
    return bytes;
  }

  bool IsLarge(uint32_t g) const { return group_bytes_[g] >= kLargeGroup; }

  // An entry complete and held back (on its worker's writer thread). The entries whose
  // predecessors are all named are named in table order by one thread at a time, outside the
  // lock, so the other workers go on; a name that cannot be given fails its entry, and no
  // name follows it.
  void Completed(uint32_t index, std::unique_ptr<HeldEntry> held) {
    std::unique_lock<std::mutex> lock(order_mutex_);
    const auto job = std::lower_bound(jobs_.begin(), jobs_.end(), index,
                                      [](const Job& a, uint32_t i) { return a.index < i; });
    held_[static_cast<size_t>(job - jobs_.begin())] = std::move(held);
    if (naming_) return;  // the thread that names sees this one when it gets to it
    naming_ = true;
    for (;;) {
      const size_t first = named_;
      std::vector<std::unique_ptr<HeldEntry>> ready;
      while (first + ready.size() < held_.size() && held_[first + ready.size()])
        ready.push_back(std::move(held_[first + ready.size()]));
      if (ready.empty()) break;
      lock.unlock();
      const size_t done = Publish(first, ready);
      ready.clear();  // those after a failed one: their temporary files go
      lock.lock();
      // After a failure the failed entry's place stays empty, so the naming stops there.
      named_ = first + done;
    }
    naming_ = false;
  }

  // Publishes ready[0], ready[1], ... (jobs first, first + 1, ...) until one fails; returns
  // how many were named.
  size_t Publish(size_t first, std::vector<std::unique_ptr<HeldEntry>>& ready) {
    for (size_t k = 0; k < ready.size(); ++k) {
      const Job& job = jobs_[first + k];
      try {
        ready[k]->Publish();
      } catch (const std::exception&) {
        RecordFailure(job, FailureText(std::current_exception()));
        return k;
      }
      ++published_;
      published_bytes_ += table_.records[job.index].size;
    }
    return ready.size();
  }

  void RecordFailure(const Job& job, const std::string& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    failures_.push_back({job.index, job.name, message});
    if (job.index < lowest_failure_) lowest_failure_ = job.index;
  }

  unsigned Workers() const {
    return static_cast<unsigned>(
        std::clamp<size_t>(options_.workers, 1, std::max<size_t>(groups_.size(), 1)));
  }

  // Writer threads pay only while the cores are not all busy inflating: with more than half
  // of them taken by workers, each worker writes its own files (0). Else each worker gets
  // as many as the spare cores allow, up to kMostWriterThreads, and one for every
  // kGroupsPerWriter groups it may take: one thread writes slower than one inflates on many
  // trees (stored data, small files), but a thread costs more than a few files.
  unsigned WriterThreads() const {
    if (2 * Workers() > Cores()) return 0;
    const size_t by_work = groups_.size() / (size_t{Workers()} * kGroupsPerWriter);
    return std::clamp(std::min<unsigned>((Cores() - Workers()) / Workers(),
                                         static_cast<unsigned>(std::min<size_t>(by_work, 64))),
                      1u, kMostWriterThreads);
  }
  bool LargeGroupsGetAWriter() const { return WriterThreads() == 0 && Cores() > 1; }
  // Asked once: the system reads it from a file each time.
  unsigned Cores() const { return cores_; }

  bool Stopped(uint32_t index) const { return !options_.keep_going && index > lowest_failure_; }

  // UnpackEntry into the writer. False when the entry failed here; the writer reports it in
  // its turn.
  bool Unpack(const Job& job, FileWriterThread& writer) {
    try {
      UnpackEntry(archive_, job.index, table_.records[job.index], job.name, writer);
    } catch (const std::exception&) {
      return false;
    }
    return true;
  }

  // On the writer thread of job j's worker.
  void Outcome(uint32_t j, const std::string* failure) {
    const Job& job = jobs_[j];
    if (failure) {
      RecordFailure(job, *failure);
    } else {
      ++written_;
      bytes_done_ += table_.records[job.index].size;
    }
    entries_done_++;
  }

  void ReportProgressUntilDone() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!done_.wait_for(lock, std::chrono::milliseconds(100), [this] { return finished_ == running_; })) {
      lock.unlock();
      Progress();
      lock.lock();
    }
    lock.unlock();
    Progress();
  }

  void Progress() {
    if (!options_.progress) return;
    options_.progress({entries_done_.load(), static_cast<uint32_t>(jobs_.size()),
                       std::min(bytes_written_.load(), bytes_total_), bytes_total_});
  }

  UnpackResult Result() {
    if (table_.short_at) failures_.push_back({*table_.short_at, {}, kStreamReadError});
    std::sort(failures_.begin(), failures_.end(),
              [](const EntryFailure& a, const EntryFailure& b) { return a.index < b.index; });
    if (!options_.keep_going && failures_.size() > 1) failures_.resize(1);
    if (in_order_) return {published_, published_bytes_, std::move(failures_)};
    return {written_.load(), bytes_done_.load(), std::move(failures_)};
  }

  const ByteSource& archive_;
  const RecordTable& table_;
  const ParallelUnpackOptions& options_;
  std::vector<Job> jobs_;
  std::vector<std::vector<uint32_t>> groups_;
  std::vector<uint64_t> group_bytes_;  // of each group's entries
  std::vector<uint32_t> order_;  // of groups_, as workers take them
  const unsigned cores_;
  const bool in_order_;          // names given in table order
  uint64_t bytes_total_ = 0;
  std::mutex order_mutex_;       // guards held_ and the counts of the named entries
  std::vector<std::unique_ptr<HeldEntry>> held_;  // by job: complete, not yet named
  size_t named_ = 0;             // every job before it is named
  bool naming_ = false;          // a thread is naming ready entries
  uint32_t published_ = 0;
  uint64_t published_bytes_ = 0;
  std::atomic<size_t> next_group_{0};
  std::atomic<uint32_t> lowest_failure_{UINT32_MAX};
  std::atomic<uint32_t> written_{0};
  std::atomic<uint32_t> entries_done_{0};
  std::atomic<uint64_t> bytes_done_{0};     // of the entries written
  std::atomic<uint64_t> bytes_written_{0};  // every byte written, inside entries too
  std::mutex mutex_;
  std::condition_variable done_;
  unsigned running_ = UINT_MAX;  // workers that run, known once they are started
  unsigned finished_ = 0;
  std::vector<EntryFailure> failures_;
  std::chrono::steady_clock::time_point start_;
  std::vector<std::chrono::steady_clock::time_point> ends_;  // of each worker
};

}  // namespace

UnpackResult ParallelUnpack(const ByteSource& archive, const RecordTable& table,
                            const std::function<std::string(uint32_t)>& resolve,
                            const ParallelUnpackOptions& options) {
  std::vector<Job> jobs;
  jobs.reserve(table.records.size());
  for (uint32_t i = 0; i < table.records.size(); ++i) {
    std::string name = resolve(table.records[i].hash);
    if (!options.select || options.select(i, name)) jobs.push_back({i, std::move(name)});
  }
  return Run(archive, table, options, std::move(jobs)).Execute();
}

}  // namespace zond
