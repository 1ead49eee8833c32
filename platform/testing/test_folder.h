// For tests and the fuzz targets: the one set of file helpers. A TestFolder is a fresh,
// uniquely named folder (under the system's temporary folder, or a base of the caller's such
// as MemoryFileSystemFolder()), removed with everything in it when the object goes (also
// what a test made read-only). ReadFileBytes and WriteFileBytes read and write whole files
// and abort the process when they cannot, so a test never goes on with bytes it did not get.
// Paths are given in this system's own form and text (UTF-8 on Windows, platform/fs_path.h);
// names inside the folder are written with '/'.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>

#include "platform/fs_path.h"

namespace zond::testing {

[[noreturn]] inline void AbortTest(const std::string& what) {
  std::fprintf(stderr, "zond testing: %s\n", what.c_str());
  std::abort();
}

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(platform::FsPath(path), std::ios::binary);
  if (!in) AbortTest("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates or replaces the file; its folder must exist.
inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(platform::FsPath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) AbortTest("cannot write " + path);
}

inline bool PathExists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(platform::FsPath(path), ignored);
}

// A folder on a memory file system where there is one (/dev/shm), else the temporary folder.
inline std::filesystem::path MemoryFileSystemFolder() {
  const std::filesystem::path shm = "/dev/shm";
  std::error_code ignored;
  return std::filesystem::is_directory(shm, ignored) ? shm : std::filesystem::temp_directory_path();
}

class TestFolder {
 public:
  TestFolder() : TestFolder(std::filesystem::temp_directory_path()) {}
  explicit TestFolder(const std::filesystem::path& base) {
    // A clock stamp and a counter beside the random number: a system's random_device may
    // repeat itself from one process to the next.
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::filesystem::path folder =
        base / ("zond-test-" + std::to_string(stamp) + "-" + std::to_string(std::random_device{}()) +
                "-" + std::to_string(counter++));
    std::filesystem::create_directories(folder);
    path_ = platform::PathText(folder) + static_cast<char>(std::filesystem::path::preferred_separator);
  }
  ~TestFolder() {
    const std::filesystem::path folder = platform::FsPath(path_);
    std::error_code ignored;
    std::filesystem::permissions(folder, std::filesystem::perms::all, ignored);
    // Stepping with an error code: a tree the iterator cannot walk (deeper than MAX_PATH on
    // Windows) must not throw out of a destructor.
    for (std::filesystem::recursive_directory_iterator it(folder, ignored), end;
         !ignored && it != end; it.increment(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, ignored);
    }
    ignored.clear();
    std::filesystem::remove_all(folder, ignored);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  // The folder, ending with the system's separator.
  const std::string& path() const { return path_; }
  // The path of `relative` inside the folder, its '/' turned into the system's separator.
  std::string operator/(const std::string& relative) const {
    std::string name = relative;
    std::replace(name.begin(), name.end(), '/',
                 static_cast<char>(std::filesystem::path::preferred_separator));
    return path_ + name;
  }

  // Writes a file of these bytes (making its folders) and returns its path.
  std::string Write(const std::string& relative, const std::string& bytes) const {
    const std::string file = *this / relative;
    std::filesystem::create_directories(platform::FsPath(file).parent_path());
    WriteFileBytes(file, bytes);
    return file;
  }
  // Removes everything in the folder, keeping the folder.
  void Clear() const {
    for (const auto& entry : std::filesystem::directory_iterator(platform::FsPath(path_))) {
      std::filesystem::remove_all(entry.path());
    }
  }
  // The relative names ('/'-separated, sorted, one a line) of all regular files below path().
  std::string ListFiles() const {
    std::set<std::string> names;
    const std::filesystem::path root = platform::FsPath(path_);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (entry.is_regular_file()) {
        names.insert(platform::GenericPathText(entry.path().lexically_relative(root)));
      }
    }
    std::string lines;
    for (const std::string& name : names) lines += name + "\n";
    return lines;
  }

 private:
  std::string path_;
};

}  // namespace zond::testing
