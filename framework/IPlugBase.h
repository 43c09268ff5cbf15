#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/ByteChunk.h"
#include "framework/IParam.h"

struct IPlugConfig {
  int nParams;
  int nPresets;
  const char* channelIOStr;  // "%d-%d" pairs separated by single spaces, e.g. "2-2"
  int latency;
  const char* effectName;
  const char* productName;
  const char* mfrName;
  int vendorVersion;
  uint32_t uniqueID;
  uint32_t mfrID;
  int width = 0;
  int height = 0;
};

// What the host adapter offers the framework. Every call is optional for the host.
class IHostCallbacks {
public:
  virtual ~IHostCallbacks() = default;
  virtual void BeginEdit(int paramIdx) = 0;
  virtual void PerformEdit(int paramIdx, double normalized) = 0;
  virtual void EndEdit(int paramIdx) = 0;
  virtual bool PopupContextMenu(int paramIdx, int x, int y) = 0;
};

// What the framework needs of an editor surface.
class IEditorSurface {
public:
  virtual ~IEditorSurface() = default;
  // Audio or any thread, under the instance lock: store and mark dirty only.
  virtual void SetParameterFromPlug(int paramIdx, double normalized) = 0;
  // Push every parameter's normalised value to its controls.
  virtual void RefreshFromParams() = 0;
};

class IPlugBase {
public:
  explicit IPlugBase(const IPlugConfig& config);
  virtual ~IPlugBase();

  IPlugBase(const IPlugBase&) = delete;
  IPlugBase& operator=(const IPlugBase&) = delete;

  virtual void OnReset() {}
  virtual void OnParameterChange(int /*paramIdx*/) {}
  // Default: inputs straight to outputs, extra outputs silent.
  virtual void ProcessBlock(double** inputs, double** outputs, int nFrames);
  // The same with 32-bit outputs, for a plug-in that narrows while it writes them (saving a
  // pass over the block). The default answers false and writes nothing: the framework then
  // calls ProcessBlock and narrows itself.
  virtual bool ProcessBlockNarrowing(double** inputs, float** outputs, int nFrames);
  // Under the instance lock, on any thread between blocks (the audio thread included): forget
  // every signal's past, so that the next block comes out as a freshly set-up instance's with
  // the same settings. Allocates nothing. Last of the plug-in's hooks, so that the slots before
  // it keep their order.
  virtual void OnClearHistory() {}

  // Parameters, defined in ascending index order: each Define call defines the next index.
  void DefineSwitchParameter(const char* name, bool defaultOn);
  void DefineContinuousParameter(const char* name, double def, double min, double max, double step,
                                 const char* label);
  void SetParameterShape(double shape);  // applies to the parameter defined last
  int NParams() const { return mConfig.nParams; }
  IParam* GetParam(int idx);
  const IParam* GetParam(int idx) const;
  double GetParamValue(int idx) const;  // 0 for an index that names no parameter

  // Presets.
  int NPresets() const { return static_cast<int>(mPresets.size()); }
  const char* GetPresetName(int idx) const;  // "" out of range
  bool StoreDefaultPreset();                 // first uninitialised slot, named "-"
  // Any thread, takes the instance lock: clamped values, OnParameterChange for every index
  // in ascending order, then the editor refresh. False for an empty slot or a bad index.
  bool RestorePreset(int idx);

  // State.
  bool SerializeParams(
      ByteChunk& chunk) const;  // appends 8-byte little-endian doubles in index order
  // Takes the instance lock. Reads whole doubles from startPos while they last (clamped, NaN kept),
  // then notifies every index in ascending order. Returns the position after the last value read.
  int UnserializeParams(const ByteChunk& chunk, int startPos);

  // Configuration.
  double GetSampleRate() const { return mSampleRate.load(std::memory_order_relaxed); }
  void SetSampleRate(double rate) { mSampleRate.store(rate, std::memory_order_relaxed); }
  int GetBlockSize() const { return mBlockSize.load(std::memory_order_relaxed); }
  void SetBlockSize(int n) { mBlockSize.store(n, std::memory_order_relaxed); }
  bool LegalIO(int nIn, int nOut) const;  // a negative count matches any
  int NInChannels() const { return mNInChannels; }
  int NOutChannels() const { return mNOutChannels; }
  int GetLatency() const { return mConfig.latency; }
  const IPlugConfig& Config() const { return mConfig; }

  // Gain reduction of the last processed block per channel (after the routing: 0 = middle and
  // 1 = side in middle/side mode), as a non-negative dB figure; 0 for none and for a channel
  // whose compression is off. Published by the audio thread, read by any thread without waiting.
  double GetGainReductionDb(int channel) const noexcept;
  void PublishGainReductionDb(int channel, double db) noexcept;  // other channels are ignored
  // The same measurement as the block's lowest linear gain, turned into decibels only when it
  // is read, so that the audio thread takes no logarithm: -20 log10(gain) below unity, else 0.
  // Within a HostBlockMeasurement a publication keeps the lowest gain of the host block so far.
  void PublishLowestGain(int channel, double gain) noexcept;

  // Re-entrant instance lock around processing, restores and editor changes.
  void Lock() {
    if (mLocking) mMutex.lock();
  }
  void Unlock() {
    if (mLocking) mMutex.unlock();
  }
  // For an adapter whose host never calls an instance from two threads at once and which opens
  // no editor on it (LV2: the UI is a module of its own that talks through the ports): from now
  // on Lock and Unlock do nothing, so that processing takes no lock at all. Call it before the
  // instance is shared with any other thread.
  void DispenseWithInstanceLock() { mLocking = false; }
  class ScopedLock {
  public:
    explicit ScopedLock(IPlugBase& plug) : mPlug(plug) { mPlug.Lock(); }
    ~ScopedLock() { mPlug.Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

  private:
    IPlugBase& mPlug;
  };
  static std::mutex& CreationLock();  // process-wide, serialises instance creation

  // Editor side. The surface is attached during construction and lives as long as the instance.
  void AttachEditorSurface(std::unique_ptr<IEditorSurface> surface);
  IEditorSurface* GetEditorSurface() { return mEditorSurface.get(); }
  // Editor thread, takes the instance lock: store, tell the host, notify. NaN is refused.
  void SetParameterFromGUI(int idx, double normalized);
  void BeginInformHostOfParamChange(int idx);
  void EndInformHostOfParamChange(int idx);
  bool PopupHostContextMenu(int idx, int x, int y);
  void SetHostCallbacks(IHostCallbacks* callbacks) {
    mHostCallbacks.store(callbacks);
  }  // non-owning; null clears

protected:
  void RefreshEditorFromParams();

  // Around one host block that the framework cuts into pieces, on the audio thread: the pieces'
  // PublishLowestGain calls then give the deepest reduction of the whole host block, not the
  // last piece's.
  class HostBlockMeasurement {
  public:
    explicit HostBlockMeasurement(IPlugBase& plug) noexcept : mPlug(plug) {
      mPlug.mBlockLowestGain[0] = mPlug.mBlockLowestGain[1] = 1.0;
      mPlug.mMeasuringHostBlock = true;
    }
    ~HostBlockMeasurement() { mPlug.mMeasuringHostBlock = false; }
    HostBlockMeasurement(const HostBlockMeasurement&) = delete;
    HostBlockMeasurement& operator=(const HostBlockMeasurement&) = delete;

  private:
    IPlugBase& mPlug;
  };

private:
  struct ChannelIO {
    int nIn;
    int nOut;
  };
  struct Preset {
    bool initialized = false;
    std::string name = "empty";
    ByteChunk chunk;
  };

  IParam* DefineNext();

  IPlugConfig mConfig;
  std::string mEffectName, mProductName, mMfrName, mChannelIOStr;  // owned copies behind mConfig
  std::vector<ChannelIO> mChannelIO;
  int mNInChannels = 0;
  int mNOutChannels = 0;
  std::unique_ptr<IParam[]> mParams;
  int mNDefined = 0;
  std::vector<Preset> mPresets;
  std::atomic<double> mSampleRate{44100.0};
  std::atomic<int> mBlockSize{0};
  std::recursive_mutex mMutex;
  bool mLocking = true;
  std::unique_ptr<IEditorSurface> mEditorSurface;
  std::atomic<IHostCallbacks*> mHostCallbacks{nullptr};
  // Per channel, a decibel figure (>= 0) or a lowest gain stored negated (< 0).
  std::atomic<double> mGainReduction[2] = {0.0, 0.0};
  // The audio thread's own, while a HostBlockMeasurement lives.
  bool mMeasuringHostBlock = false;
  double mBlockLowestGain[2] = {1.0, 1.0};
};
