#pragma once

#include <atomic>
#include <cstdint>

// How far the host has taken one instance through the VST3 sequence: initialise, set up,
// activate, start processing, and back the same way. The entry points consult it to answer
// calls the sequence does not allow at that point; a call hosts commonly make out of order and
// that can be served safely is accepted and remembered as a misstep, so a test can prove a
// host (our own client among them) makes none, and debug builds tell a developer about each.
namespace vst3host {

class Vst3Lifecycle {
public:
  enum Stage : uint32_t {
    kInitialised = 1,
    kSetUp = 2,  // a set-up was accepted; it stays until terminate
    kActive = 4,
    kProcessing = 8,
  };
  enum Misstep : uint32_t {
    kSetUpWhileActive = 1,             // the next block runs at the new set-up
    kActivatedBeforeSetUp = 2,         // runs at the default set-up
    kProcessedOutsideProcessing = 4,   // hosts flush parameter changes before they start
    kBusChangedWhileActive = 8,        // takes effect with the next block
    kTerminatedWhileActive = 16,       // stops and deactivates first
    kDeactivatedWhileProcessing = 32,  // stops processing first
  };

  // Any thread.
  bool Is(Stage stage) const noexcept { return (Stages() & stage) != 0; }
  uint32_t Stages() const noexcept { return mStages.load(std::memory_order_acquire); }
  uint32_t Missteps() const noexcept { return mMissteps.load(std::memory_order_relaxed); }

  void Enter(Stage stage) noexcept { mStages.fetch_or(stage, std::memory_order_acq_rel); }
  void Leave(uint32_t stages) noexcept { mStages.fetch_and(~stages, std::memory_order_acq_rel); }
  // Also on the audio thread: once a misstep is recorded, later ones only read.
  void Note(Misstep misstep) noexcept {
    if ((Missteps() & misstep) == 0) mMissteps.fetch_or(misstep, std::memory_order_relaxed);
  }
  // The missteps recorded since the last call: each is handed out once in the object's life.
  uint32_t TakeUnreported() noexcept {
    const uint32_t all = Missteps();
    return all & ~mReported.fetch_or(all, std::memory_order_relaxed);
  }
  static constexpr const char* Describe(Misstep misstep) noexcept {
    switch (misstep) {
      case kSetUpWhileActive:
        return "setupProcessing while active (the next block runs at the new set-up)";
      case kActivatedBeforeSetUp:
        return "setActive before any setupProcessing (runs at the default set-up)";
      case kProcessedOutsideProcessing:
        return "process outside setProcessing(true) (served all the same)";
      case kBusChangedWhileActive:
        return "buses changed while active (takes effect with the next block)";
      case kTerminatedWhileActive:
        return "terminate while active (stopped and deactivated first)";
      case kDeactivatedWhileProcessing:
        return "setActive(false) while processing (processing stopped first)";
    }
    return "unknown";
  }

private:
  std::atomic<uint32_t> mStages{0};
  std::atomic<uint32_t> mMissteps{0};  // kept across terminate: the record of the object's life
  std::atomic<uint32_t> mReported{0};
};

}  // namespace vst3host
