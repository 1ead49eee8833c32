#include "cli/mount/fuse_mount.h"

#define FUSE_USE_VERSION 312
#include <fuse_lowlevel.h>
#include <dirent.h>
#include <malloc.h>
#include <sys/stat.h>
#include <syslog.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "cli/mount/files_ahead.h"
#include "platform/failure.h"
#include "platform/files.h"

namespace zond::cli {
namespace {

// The tree never changes while it is mounted: the kernel may keep names and attributes.
constexpr double kForever = 86400.0;
constexpr size_t kBlockSize = 4096;

struct MountContext {
  const UnpackTree& tree;
  const std::vector<MountedArchive>& archives;
  std::ostream& errors;
  uid_t uid = getuid();
  gid_t gid = getgid();
  bool background = false;
  std::mutex told_mutex;
  std::set<std::pair<uint32_t, uint32_t>> told;  // archive and entry already reported

  FilesAhead ahead;

  // Every folder's children by name, end to end (listed[listing_begin[n]...]): a part of a
  // listing is then found by its offset, with no state kept between the parts.
  std::vector<uint32_t> listed;
  std::vector<uint32_t> listing_begin;  // a node's first, and one past the last node's

  MountContext(const UnpackTree& t, const std::vector<MountedArchive>& a, std::ostream& e)
      : tree(t), archives(a), errors(e), ahead(t, a), listing_begin(t.size() + 1) {
    for (uint32_t n = 0; n < t.size(); ++n) {
      listing_begin[n] = static_cast<uint32_t>(listed.size());
      for (const auto& child : t.node(n).children) listed.push_back(child.second);
    }
    listing_begin[t.size()] = static_cast<uint32_t>(listed.size());
  }
};

MountContext& Context(fuse_req_t req) { return *static_cast<MountContext*>(fuse_req_userdata(req)); }

// The node of an inode, or UnpackTree::kNoChild for one the kernel cannot have been given.
uint32_t NodeOf(const MountContext& c, fuse_ino_t ino) {
  return ino >= 1 && ino <= c.tree.size() ? static_cast<uint32_t>(ino - 1) : UnpackTree::kNoChild;
}

struct stat AttributesOf(const MountContext& c, uint32_t node) {
  const TreeNode& n = c.tree.node(node);
  const MountedArchive& archive = c.archives[n.archive];
  struct stat st = {};
  st.st_ino = node + 1;
  st.st_uid = c.uid;
  st.st_gid = c.gid;
  st.st_blksize = 1 << 17;
  st.st_mtim.tv_sec = archive.modified;
  st.st_atim.tv_sec = archive.accessed;
  st.st_ctim.tv_sec = archive.changed;
  if (n.folder) {
    st.st_mode = S_IFDIR | 0555;
    st.st_nlink = 2;
  } else {
    st.st_mode = S_IFREG | 0444;
    st.st_nlink = 1;
    st.st_size = archive.table->records[n.entry].size;
    st.st_blocks = (st.st_size + 511) / 512;
  }
  return st;
}

fuse_entry_param EntryOf(const MountContext& c, uint32_t node) {
  fuse_entry_param e = {};
  e.ino = node + 1;
  e.generation = 1;
  e.attr = AttributesOf(c, node);
  e.attr_timeout = kForever;
  e.entry_timeout = kForever;
  return e;
}

// Once per entry: what went wrong, where the user sees it.
void Tell(MountContext& c, uint32_t archive, uint32_t entry, const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(c.told_mutex);
    if (!c.told.insert({archive, entry}).second) return;
  }
  std::string line = c.archives[archive].names[entry] + ": " + text;
  if (c.archives.size() > 1) line = c.archives[archive].path + ": " + line;
  if (c.background) {
    syslog(LOG_ERR, "%s", line.c_str());
  } else {
    std::lock_guard<std::mutex> lock(c.told_mutex);
    c.errors << "zond: " << line << std::endl;
  }
}

void Lookup(fuse_req_t req, fuse_ino_t parent, const char* name) {
  MountContext& c = Context(req);
  const uint32_t folder = NodeOf(c, parent);
  if (folder == UnpackTree::kNoChild || !c.tree.node(folder).folder) {
    fuse_reply_err(req, ENOTDIR);
    return;
  }
  const uint32_t child = c.tree.Child(folder, name);
  if (child == UnpackTree::kNoChild) {
    fuse_reply_err(req, ENOENT);
    return;
  }
  const fuse_entry_param e = EntryOf(c, child);
  fuse_reply_entry(req, &e);
}

// Every listing carries the attributes (readdirplus, never the kernel's guess whether to):
// a reader of the files then needs no look-up of each name, and a plain walk (find) costs
// less than with the guessing.
void Init(void*, fuse_conn_info* conn) { conn->want &= ~FUSE_CAP_READDIRPLUS_AUTO; }

void GetAttributes(fuse_req_t req, fuse_ino_t ino, fuse_file_info*) {
  MountContext& c = Context(req);
  const uint32_t node = NodeOf(c, ino);
  if (node == UnpackTree::kNoChild) {
    fuse_reply_err(req, ENOENT);
    return;
  }
  const struct stat st = AttributesOf(c, node);
  fuse_reply_attr(req, &st, kForever);
}

// No opendir reaches zond either (the kernel then sends no releasedir, and keeps each
// listing cached once read): a folder with many folders below it costs two requests a folder
// fewer.
void OpenDirectory(fuse_req_t req, fuse_ino_t, fuse_file_info*) { fuse_reply_err(req, ENOSYS); }

// The listing from `offset` on: ".", "..", then the children by name; as much as fits.
void ReadDirectory(fuse_req_t req, fuse_ino_t ino, size_t size, off_t offset, bool plus) {
  MountContext& c = Context(req);
  const uint32_t folder = NodeOf(c, ino);
  if (folder == UnpackTree::kNoChild || !c.tree.node(folder).folder || offset < 0) {
    fuse_reply_err(req, ENOTDIR);
    return;
  }
  const uint32_t* children = c.listed.data() + c.listing_begin[folder];
  const size_t count = c.listing_begin[folder + 1] - c.listing_begin[folder];
  // One buffer a thread, grown to the kernel's largest request: a folder of one file costs
  // its few entries, not the zeroing of a new buffer of that size.
  thread_local std::vector<char> buffer;
  if (buffer.size() < size) buffer.resize(size);
  size_t used = 0;
  for (auto at = static_cast<size_t>(offset); at < count + 2; ++at) {
    const bool dot = at < 2;
    const uint32_t node = dot ? (at == 0 ? folder : c.tree.node(folder).parent) : children[at - 2];
    const char* name = dot ? (at == 0 ? "." : "..") : c.tree.node(node).name.c_str();
    fuse_entry_param e = EntryOf(c, node);
    if (dot) e.ino = 0;  // the kernel counts no lookup for these
    const auto next = static_cast<off_t>(at + 1);
    const size_t room = size - used;
    char* at_end = buffer.data() + used;
    const size_t needed = plus ? fuse_add_direntry_plus(req, at_end, room, name, &e, next)
                               : fuse_add_direntry(req, at_end, room, name, &e.attr, next);
    if (needed > room) break;
    used += needed;
  }
  fuse_reply_buf(req, buffer.data(), used);
}

void ReadDirectoryNames(fuse_req_t req, fuse_ino_t ino, size_t size, off_t offset, fuse_file_info*) {
  ReadDirectory(req, ino, size, offset, false);
}

void ReadDirectoryPlus(fuse_req_t req, fuse_ino_t ino, size_t size, off_t offset, fuse_file_info*) {
  ReadDirectory(req, ino, size, offset, true);
}

// No open of a file reaches zond: the kernel then opens every file itself, keeps its pages
// cached (they never change while mounted) and sends no release either, two requests a file
// fewer. Writing is refused before: the mount is read-only.
void Open(fuse_req_t req, fuse_ino_t, fuse_file_info*) { fuse_reply_err(req, ENOSYS); }

void Read(fuse_req_t req, fuse_ino_t ino, size_t size, off_t offset, fuse_file_info*) {
  MountContext& c = Context(req);
  const uint32_t node = NodeOf(c, ino);
  if (node == UnpackTree::kNoChild || c.tree.node(node).folder || offset < 0) {
    fuse_reply_err(req, EINVAL);
    return;
  }
  const TreeNode& file = c.tree.node(node);
  thread_local std::unique_ptr<char[]> buffer;
  thread_local size_t buffer_size = 0;
  try {
    if (buffer_size < size) {
      buffer.reset(new char[size]);
      buffer_size = size;
    }
    ArchiveReads& reads = *c.archives[file.archive].reads;
    const size_t got = reads.Read(file.entry, static_cast<uint64_t>(offset), buffer.get(), size);
    fuse_reply_buf(req, buffer.get(), got);
    // While the kernel hands these bytes on, the next ones are made.
    if (offset == 0) c.ahead.ReadFromStart(node);
    reads.Prefetch(file.entry, static_cast<uint64_t>(offset) + got);
  } catch (const DamagedData& damage) {
    Tell(c, file.archive, file.entry,
         std::string(damage.what()) + (damage.detail().empty() ? "" : " (" + damage.detail() + ")") +
             " at byte " + std::to_string(damage.at()) + "; reads from there fail with EIO");
    fuse_reply_err(req, EIO);
  } catch (const std::bad_alloc&) {
    fuse_reply_err(req, ENOMEM);
  } catch (const std::exception&) {
    Tell(c, file.archive, file.entry, DetailedFailureText(std::current_exception()));
    fuse_reply_err(req, EIO);
  }
}

void StatFileSystem(fuse_req_t req, fuse_ino_t) {
  MountContext& c = Context(req);
  struct statvfs st = {};
  uint64_t bytes = 0;
  for (const MountedArchive& archive : c.archives) bytes += archive.file_size;
  st.f_bsize = kBlockSize;
  st.f_frsize = kBlockSize;
  st.f_blocks = (bytes + kBlockSize - 1) / kBlockSize;
  st.f_files = c.tree.size();
  st.f_namemax = 255;
  fuse_reply_statfs(req, &st);
}

const fuse_lowlevel_ops kOperations = [] {
  fuse_lowlevel_ops ops = {};
  ops.init = Init;
  ops.lookup = Lookup;
  ops.getattr = GetAttributes;
  ops.opendir = OpenDirectory;
  ops.readdir = ReadDirectoryNames;
  ops.readdirplus = ReadDirectoryPlus;
  ops.open = Open;
  ops.read = Read;
  ops.statfs = StatFileSystem;
  return ops;
}();

// libfuse's own messages (why a mount failed) are kept for the failure zond reports.
std::string* fuse_messages = nullptr;
void KeepFuseMessage(enum fuse_log_level, const char* format, va_list arguments) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, arguments);
  if (fuse_messages != nullptr) *fuse_messages += text;
}

struct SessionDeleter {
  void operator()(fuse_session* se) const { fuse_session_destroy(se); }
};

// "ro,fsname=...,subtype=zond" and the options asked for.
std::string KernelOptions(const std::vector<MountedArchive>& archives, const MountSettings& settings) {
  std::string fsname = archives.size() == 1 ? archives.front().path : "zond";
  for (char& ch : fsname) {
    if (ch == ',' || ch == '\\') ch = '_';  // the option list's own characters
  }
  std::string options = "ro,default_permissions,subtype=zond,fsname=" + fsname;
  for (const std::string& option : settings.options) options += "," + option;
  return options;
}

std::string Cleaned(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (text.rfind("fuse: ", 0) == 0) text.erase(0, 6);
  return text;
}

}  // namespace

void CheckMountPoint(const std::string& path) {
  struct stat st = {};
  if (stat(path.c_str(), &st) != 0)
    throw Failure(path + ": the mount point cannot be used (" + CleanSystemText(std::strerror(errno)) + ")");
  if (!S_ISDIR(st.st_mode)) throw Failure(path + ": the mount point is not a folder");
  std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(path.c_str()), closedir);
  if (!folder)
    throw Failure(path + ": the mount point cannot be read (" + CleanSystemText(std::strerror(errno)) + ")");
  while (const dirent* entry = readdir(folder.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..")
      throw Failure(path + ": the mount point is not empty (it holds " + name + ", ...); mount on an empty folder");
  }
}

void TakeFileFacts(MountedArchive& archive) {
  struct stat st = {};
  if (stat(archive.path.c_str(), &st) != 0) return;
  archive.file_size = static_cast<uint64_t>(st.st_size);
  archive.modified = st.st_mtim.tv_sec;
  archive.accessed = st.st_atim.tv_sec;
  archive.changed = st.st_ctim.tv_sec;
}

void ServeMount(const UnpackTree& tree, const std::vector<MountedArchive>& archives,
                const MountSettings& settings, std::ostream& errors) {
  // Inflated pieces come and go by the thousand on many threads: two heaps for all of them,
  // so the mount's memory stays near what its stores hold (a heap a thread kept some 20 MiB
  // more after a large read; a mapping a piece cost a fifth of the speed).
  mallopt(M_ARENA_MAX, 2);
  MountContext context(tree, archives, errors);
  const std::string options = KernelOptions(archives, settings);
  const char* argv[] = {"zond", "-o", options.c_str()};
  fuse_args args = FUSE_ARGS_INIT(3, const_cast<char**>(argv));
  // libfuse may copy the arguments into memory of its own.
  const std::unique_ptr<fuse_args, void (*)(fuse_args*)> args_freed(&args, fuse_opt_free_args);
  std::string messages;
  fuse_messages = &messages;
  fuse_set_log_func(KeepFuseMessage);
  std::unique_ptr<fuse_session, SessionDeleter> session(
      fuse_session_new(&args, &kOperations, sizeof kOperations, &context));
  if (!session) throw Failure(settings.mount_point + ": cannot mount (" + Cleaned(messages) + ")");
  if (fuse_set_signal_handlers(session.get()) != 0)
    throw Failure(settings.mount_point + ": cannot mount (no signal handlers)");
  // Absolute: in the background the process works from "/", and unmounts by this path.
  const std::string absolute = platform::AbsolutePath(settings.mount_point);
  if (fuse_session_mount(session.get(), absolute.c_str()) != 0) {
    fuse_remove_signal_handlers(session.get());
    throw Failure(settings.mount_point + ": cannot mount (" + Cleaned(messages) + ")");
  }
  if (!settings.foreground) {
    openlog("zond", LOG_PID, LOG_USER);
    context.background = true;
  }
  fuse_daemonize(settings.foreground ? 1 : 0);
  context.ahead.Start(session.get());
  fuse_loop_config* config = fuse_loop_cfg_create();
  fuse_loop_cfg_set_max_threads(config, 16);
  fuse_session_loop_mt(session.get(), config);
  fuse_loop_cfg_destroy(config);
  context.ahead.Stop();
  fuse_session_unmount(session.get());
  fuse_remove_signal_handlers(session.get());
  fuse_messages = nullptr;
}

}  // namespace zond::cli
