#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Temporary files a signal must remove, readable from the handler: fixed storage, a name
// relative to an open folder, and updates made with the signals blocked.
struct PendingFile {
  volatile sig_atomic_t used;
  int dirFd;
  char name[64];
};
PendingFile gPending[4];
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RemovePendingAndDie(int sig) {
  for (PendingFile& p : gPending)
    if (p.used) unlinkat(p.dirFd, p.name, 0);
  signal(sig, SIG_DFL);
  raise(sig);
}

// Blocks the signals the handler answers while it lives, so that creating, registering, removing
// and renaming a temporary file each happen as one step for the handler.
class BlockSignals {
public:
  BlockSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kSignals) sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, &mOld);
  }
  ~BlockSignals() { sigprocmask(SIG_SETMASK, &mOld, nullptr); }

private:
  sigset_t mOld;
};

// Called with the signals blocked.
void InstallHandlerOnce() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // Past a file-size limit (ulimit -f) a write then fails with EFBIG, and into a pipe whose reader
  // has gone with EPIPE, and is reported as any failed write, instead of the process dying with
  // its temporary files in place.
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  for (int s : kSignals) {
    struct sigaction old {};
    sigaction(s, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // a caller that ignores it (nohup) keeps that
    struct sigaction sa {};
    sa.sa_handler = RemovePendingAndDie;
    sigemptyset(&sa.sa_mask);
    for (int t : kSignals) sigaddset(&sa.sa_mask, t);
    sigaction(s, &sa, nullptr);
  }
}

// Called with the signals blocked; -1 when the list is full.
int Register(int dirFd, const std::string& name) {
  for (int i = 0; i < static_cast<int>(std::size(gPending)); ++i) {
    PendingFile& p = gPending[i];
    if (p.used || name.size() >= sizeof p.name) continue;
    p.dirFd = dirFd;
    std::memcpy(p.name, name.c_str(), name.size() + 1);
    p.used = 1;
    return i;
  }
  return -1;
}

// Follows symbolic links to the name the data ends up under; false after too many. A link inside
// /proc (/dev/stdout leads there) names an open descriptor rather than a file and is written
// through in place.
bool FollowLinks(fs::path& p, bool& throughProc) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    const std::string absolute = fs::absolute(p).lexically_normal().string();
    if (absolute.rfind("/proc/", 0) == 0) {
      throughProc = true;
      return true;
    }
    char buffer[4096];
    const ssize_t n = readlink(p.c_str(), buffer, sizeof buffer);
    if (n < 0 || n == static_cast<ssize_t>(sizeof buffer)) return true;
    const fs::path target(std::string(buffer, static_cast<size_t>(n)));
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  return false;
}

std::string TempName() {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937 rng(std::random_device{}());
  std::string name = ".ortel-";
  for (int i = 0; i < 8; ++i) name += kChars[rng() % (sizeof kChars - 1)];
  return name + ".part";
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string WrittenPath(const std::string& path) {
  fs::path target = path;
  bool throughProc = false;
  FollowLinks(target, throughProc);
  // A descriptor link is a name of its own; what it leads to is compared as an existing file.
  if (throughProc) return fs::absolute(target).lexically_normal().string();
  std::error_code ec;
  return fs::weakly_canonical(fs::absolute(target), ec).string();
}

OutputFile::OutputFile(const std::string& path) : mPath(path) {
  try {
    Open();
  } catch (...) {
    Release();
    throw;
  }
}

OutputFile::~OutputFile() {
  Release();
}

void OutputFile::Release() noexcept {
  if (mFd >= 0) close(mFd);
  mFd = -1;
  if (!mTempName.empty()) {
    BlockSignals block;
    unlinkat(mDirFd, mTempName.c_str(), 0);
    Unregister();
  }
  if (mDirFd >= 0) close(mDirFd);
  mDirFd = -1;
}

void OutputFile::Open() {
  bool throughProc = false;
  fs::path target = mPath;
  if (!FollowLinks(target, throughProc)) Fail(ELOOP);
  struct stat st {};
  const bool exists = stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) Fail(EISDIR);
  if (throughProc || (exists && !S_ISREG(st.st_mode))) {
    {
      BlockSignals block;
      InstallHandlerOnce();
    }
    mInPlace = true;
    mFd = open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (mFd < 0) Fail(errno);
    return;
  }

  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  mTargetName = target.filename().string();
  mDirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (mDirFd < 0) Fail(errno);
  {
    // A signal from here on finds the temporary file in the handler's list.
    BlockSignals block;
    InstallHandlerOnce();
    // The temporary name is short, so it fits wherever the target's name fits.
    for (int attempt = 0; attempt < 100 && mFd < 0; ++attempt) {
      mTempName = TempName();
      mFd = openat(mDirFd, mTempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (mFd < 0 && errno != EEXIST) break;
    }
    if (mFd < 0) {
      const int error = errno;
      mTempName.clear();
      Fail(error);
    }
    mSlot = Register(mDirFd, mTempName);
  }
  // The file replaced keeps its permissions; a new one gets what the umask allows.
  fchmod(mFd, exists ? (st.st_mode & 07777) : NewFileMode());
}

void OutputFile::Fail(int error) const {
  throw std::runtime_error("cannot write " + mPath + ": " + std::strerror(error));
}

void OutputFile::Write(const void* data, std::size_t n) {
  const auto* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t done = write(mFd, p, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) Fail(done < 0 ? errno : EIO);
    p += done;
    n -= static_cast<std::size_t>(done);
  }
}

void OutputFile::Close() {
  if (mFd < 0) return;
  // A device or FIFO may not sync; a file that cannot reach the disk must not replace the old one.
  const bool synced = mInPlace || fsync(mFd) == 0;
  const int syncError = errno;
  const int fd = mFd;
  mFd = -1;
  if (close(fd) != 0) Fail(errno);
  if (!synced) Fail(syncError);
}

void OutputFile::Commit() {
  Close();
  if (mInPlace || mTempName.empty()) return;
  BlockSignals block;
  if (renameat(mDirFd, mTempName.c_str(), mDirFd, mTargetName.c_str()) != 0) Fail(errno);
  Unregister();
}

void OutputFile::Unregister() noexcept {
  if (mSlot >= 0) gPending[mSlot].used = 0;
  mSlot = -1;
  mTempName.clear();
}
