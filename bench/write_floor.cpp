// The write floor of unpacking: a tree is read into memory first, then written to a new
// folder with N threads, and only the writing is timed: the folders (made on one thread,
// parents first), then per file open, write, close, nothing else. Thread k takes the k-th of N
// runs of the files in path order, so threads mostly work in folders of their own: the least
// the file system can cost for this tree. Prints:
//   SECONDS FILES BYTES THREADS
//
//   write_floor SOURCE_TREE OUTPUT_FOLDER THREADS
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct File {
  std::string path;  // relative to the tree
  std::string bytes;
};

std::vector<File> ReadTree(const fs::path& root, std::set<std::string>& folders) {
  std::vector<File> files;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(item.path(), root).string();
    if (item.is_directory()) {
      folders.insert(rel);
    } else if (item.is_regular_file()) {
      std::ifstream in(item.path(), std::ios::binary);
      files.push_back({rel, std::string(std::istreambuf_iterator<char>(in), {})});
    }
  }
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.path < b.path; });
  return files;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("open " + path + ": " + std::strerror(errno));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) throw std::runtime_error("write " + path + ": " + std::strerror(errno));
    done += static_cast<size_t>(n);
  }
  if (close(fd) != 0) throw std::runtime_error("close " + path + ": " + std::strerror(errno));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: write_floor SOURCE_TREE OUTPUT_FOLDER THREADS\n");
    return 2;
  }
  try {
    const fs::path out = argv[2];
    const size_t threads = std::max(1, std::atoi(argv[3]));
    std::set<std::string> folders;  // sorted: every parent comes before its children
    const std::vector<File> files = ReadTree(argv[1], folders);
    uint64_t bytes = 0;
    for (const File& f : files) bytes += f.bytes.size();
    std::atomic<bool> failed{false};
    std::string failure;

    const auto start = std::chrono::steady_clock::now();
    for (const std::string& folder : folders)
      if (mkdir((out / folder).c_str(), 0755) != 0 && errno != EEXIST)
        throw std::runtime_error("mkdir " + folder + ": " + std::strerror(errno));
    std::vector<std::thread> pool;
    for (size_t k = 0; k < threads; ++k) {
      pool.emplace_back([&, k] {
        const size_t begin = files.size() * k / threads, end = files.size() * (k + 1) / threads;
        try {
          for (size_t i = begin; i < end; ++i) WriteFile((out / files[i].path).string(), files[i].bytes);
        } catch (const std::exception& e) {
          if (!failed.exchange(true)) failure = e.what();
        }
      });
    }
    for (auto& t : pool) t.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (failed) throw std::runtime_error(failure);
    std::printf("%.4f %zu %llu %zu\n", seconds, files.size(), static_cast<unsigned long long>(bytes),
                threads);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "write_floor: %s\n", e.what());
    return 1;
  }
  return 0;
}
