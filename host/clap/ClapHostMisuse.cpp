/*
 * Turns misplaced host calls into log lines. Connect must run first, since it fetches the host's
 * log and thread-check tables; until then reports and thread checks do nothing. Report and both
 * Expect functions end in Log, which filters repeats through one shared bit mask.
 */
#include "host/clap/ClapHostMisuse.h"

#ifndef NDEBUG

#include <cstdio>

namespace claphost {

namespace {

// Indexed by Call, so the order must match that enum.
constexpr const char* kCallNames[HostMisuse::kCallCount] = {
    "activate",     "deactivate", "start_processing", "stop_processing", "reset",      "process",
    "params.flush", "state.save", "state.load",       "gui.create",      "gui.destroy"};

const char* Describe(HostMisuse::Kind kind) {
  switch (kind) {
    case HostMisuse::kProcessWithoutStart:
      return "process without start_processing (served all the same)";
    case HostMisuse::kDestroyWhileActive:
      return "destroy while active (deactivated first)";
    case HostMisuse::kFlushWhileProcessing:
      return "params.flush while processing (applied all the same; process reports the changes)";
    case HostMisuse::kResetWhileInactive:
      return "reset while not active (nothing to clear)";
    case HostMisuse::kWrongThread:
      break;
  }
  return "unknown";
}

}  // namespace

void HostMisuse::Connect(const clap::host* host) noexcept {
  mHost = host;
  if (host == nullptr || host->get_extension == nullptr) return;
  mLog = static_cast<const clap::host_log*>(host->get_extension(host, clap::kExtLog));
  mThreads =
      static_cast<const clap::host_thread_check*>(host->get_extension(host, clap::kExtThreadCheck));
  // A table lacking a needed function is dropped here, so later code tests only the table pointer.
  if (mLog && mLog->log == nullptr) mLog = nullptr;
  if (mThreads && (mThreads->is_main_thread == nullptr || mThreads->is_audio_thread == nullptr))
    mThreads = nullptr;
}

void HostMisuse::Log(std::uint32_t key, const char* message) noexcept {
  // fetch_or returns the bits as they were before, so when two threads report the same key at
  // once, only one logs. Without a log, no bit is spent.
  if (mLog == nullptr || (mReported.fetch_or(key) & key) != 0) return;
  mLog->log(mHost, clap::kLogHostMisbehaving, message);
}

void HostMisuse::Report(Kind kind) noexcept {
  Log(kind, Describe(kind));
}

void HostMisuse::ExpectMainThread(Call call) noexcept {
  if (mThreads == nullptr || call >= kCallCount || mThreads->is_main_thread(mHost)) return;
  char message[96];
  std::snprintf(message, sizeof message, "%s called outside the main thread", kCallNames[call]);
  // Each call gets its own bit above the Kind flags: kProcess is 5, giving 1 << 13.
  Log(kWrongThread << call, message);
}

void HostMisuse::ExpectAudioThread(Call call) noexcept {
  if (mThreads == nullptr || call >= kCallCount || mThreads->is_audio_thread(mHost)) return;
  char message[96];
  std::snprintf(message, sizeof message, "%s called outside the audio thread", kCallNames[call]);
  Log(kWrongThread << call, message);
}

}  // namespace claphost

#endif
