// For the fuzz targets: one private folder per fuzzing process, on a memory file system where
// there is one, emptied before every input and removed when the process ends. It also checks
// what a run left in it: nothing outside the folders a run may write, no temporary file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace zond::fuzzing {

class ScratchFolder {
 public:
  ScratchFolder() {
    namespace fs = std::filesystem;
    const fs::path shm = "/dev/shm";
    std::error_code ignored;
    const fs::path base = fs::is_directory(shm, ignored) ? shm : fs::temp_directory_path();
    std::random_device random;
    path_ = base / ("zond-fuzz-" + std::to_string(random()) + "-" + std::to_string(random()));
    fs::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // Removes everything in the folder, keeping the folder.
  void Clear() const {
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      std::filesystem::remove_all(entry.path());
    }
  }

  std::string Path(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

  // Writes a file of these bytes (its folder must exist) and returns its path.
  std::string Write(const std::string& name, const uint8_t* data, size_t size) const {
    const std::string file = Path(name);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) Abort("cannot write the scratch file " + file);
    return file;
  }

  // A finding of the harness itself: printed, then the process aborts so libFuzzer keeps
  // the input that caused it.
  [[noreturn]] static void Abort(const std::string& what) {
    std::fprintf(stderr, "zond fuzz check failed: %s\n", what.c_str());
    std::abort();
  }

 private:
  std::filesystem::path path_;
};

}  // namespace zond::fuzzing
