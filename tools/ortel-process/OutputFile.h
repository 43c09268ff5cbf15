#pragma once

#include <cstddef>
#include <string>

// One output of the tool. A regular file, or a name not taken yet, is written to a temporary file
// in the same folder and renamed over the target only once it is complete, so a failed run never
// leaves a truncated file in place of an old one. Anything else that exists (a device, a FIFO, a
// descriptor link in /proc) is written in place and never renamed over. A symbolic link is
// followed: the link stays and its target is replaced. The temporary file is removed when the
// object goes without Commit, and on SIGINT, SIGTERM, SIGHUP or SIGQUIT; past a file-size limit a
// write fails with EFBIG, and into a pipe nobody reads any more with EPIPE.
class OutputFile {
public:
  explicit OutputFile(const std::string& path);  // throws std::runtime_error naming the reason
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  int Fd() const { return mFd; }
  void Write(const void* data, std::size_t n);  // all of it, or throws
  // Flushes to the disk and closes, or throws; then Commit renames the temporary file over the
  // target. A failure of either leaves the target as it was.
  void Close();
  void Commit();

private:
  void Open();
  void Release() noexcept;     // closes, removes an uncommitted temporary file
  void Unregister() noexcept;  // with the signals blocked: the temporary file is gone
  [[noreturn]] void Fail(int error) const;

  std::string mPath;        // as given, for messages
  std::string mTargetName;  // name in mDirFd the file ends up under
  std::string mTempName;    // empty when written in place
  int mDirFd = -1;
  int mFd = -1;
  int mSlot = -1;  // in the signal handler's list of temporary files
  bool mInPlace = false;
};

// The absolute name the data written to `path` ends up under: symbolic links followed as
// OutputFile follows them (also to a file not made yet).
std::string WrittenPath(const std::string& path);
