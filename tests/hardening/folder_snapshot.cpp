// The listing goes through the system's own directory functions: on POSIX 8-bit, so names that
// are not valid text in any encoding are listed byte for byte as the core wrote them; on
// Windows wide (long paths too), and the names come back as the program's UTF-8 path text.
#include "tests/hardening/folder_snapshot.h"

#include <vector>

#if defined(_WIN32)
#include <windows.h>

#include "platform/wide_text.h"
#else
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/files.h"

namespace zond::testing {
namespace {

struct Child {
  std::string name;
  bool is_folder;
};

#if defined(_WIN32)
std::vector<Child> Children(const std::string& folder) {
  std::vector<Child> children;
  WIN32_FIND_DATAW found;
  const HANDLE find = FindFirstFileW(platform::WidePath(folder + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return children;
  do {
    const std::string name = platform::WideToUtf8(found.cFileName);
    if (name == "." || name == "..") continue;
    children.push_back({name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return children;
}
#else
std::vector<Child> Children(const std::string& folder) {
  std::vector<Child> children;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return children;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info;
    const bool is_folder =
        lstat((folder + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    children.push_back({name, is_folder});
  }
  closedir(dir);
  return children;
}
#endif

void RemoveFolder(const std::string& folder) {
#if defined(_WIN32)
  RemoveDirectoryW(platform::WidePath(folder).c_str());
#else
  rmdir(folder.c_str());
#endif
}

// A folder named with a final separator (as TestFolder gives it) without that separator, so
// that the paths below it have one separator between each step.
std::string WithoutFinalSeparator(std::string folder) {
  if (folder.size() > 1 && platform::IsPathSeparator(folder.back())) folder.pop_back();
  return folder;
}

void RemoveBelow(const std::string& folder) {
  for (const Child& child : Children(folder)) {
    const std::string path = folder + platform::PathSeparator() + child.name;
    if (child.is_folder) {
      RemoveBelow(path);
      RemoveFolder(path);
    } else {
      platform::RemoveFile(path);
    }
  }
}

void Walk(const std::string& folder, const std::string& relative, FolderSnapshot& snapshot) {
  for (const Child& child : Children(folder)) {
    const std::string path = folder + platform::PathSeparator() + child.name;
    const std::string key = relative.empty() ? child.name : relative + "/" + child.name;
    if (child.is_folder) {
      snapshot.items[key] = kFolderMark;
      Walk(path, key, snapshot);
      continue;
    }
    try {
      snapshot.items[key] = platform::ReadWholeFile(path);
    } catch (const std::exception& failure) {
      snapshot.items[key] = std::string("<unreadable: ") + failure.what() + ">";
    }
  }
}

}  // namespace

void RemoveTree(const std::string& folder) { RemoveBelow(WithoutFinalSeparator(folder)); }

FolderSnapshot FolderSnapshot::Take(const std::string& folder) {
  FolderSnapshot snapshot;
  Walk(WithoutFinalSeparator(folder), "", snapshot);
  return snapshot;
}

}  // namespace zond::testing
