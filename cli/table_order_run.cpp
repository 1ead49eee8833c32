/*
 * Adds up the bytes and the count of jobs whose call returned; a thrown object that is no
 * std::exception leaves the loop, and the result is lost with it.
 */
#include "cli/table_order_run.h"

#include "platform/failure.h"

namespace zond::cli {

UnpackResult RunInTableOrder(const RecordTable& table, const std::vector<UnpackJob>& jobs,
                             bool keep_going,
                             const std::function<uint64_t(const UnpackJob&)>& each) {
  UnpackResult result;
  for (const UnpackJob& job : jobs) {
    try {
      result.bytes += each(job);
      ++result.written;
    } catch (const std::exception&) {
      result.failures.push_back({job.index, job.name, FailureTextWithReason(std::current_exception())});
      if (!keep_going) return result;
    }
  }
  // Added even when every job succeeded, but not after a stop at the first failure, which has
  // returned above.
  if (table.short_at) result.failures.push_back({*table.short_at, {}, kStreamReadError});
  return result;
}

}  // namespace zond::cli
