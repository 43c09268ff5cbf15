/*
 * Exercises the plug-in base class through ProbePlug, a small plug-in with three parameters that
 * records its notifications. Covered are channel layouts, gain reduction figures, presets, the
 * parameter block in a chunk, edits coming from the editor and the instance lock. The common
 * pattern is to move values away from their defaults, run one operation, then compare the stored
 * values with the recorded order of notifications. Bulk operations must notify for every
 * parameter, a single edit only for its own.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "tests/framework/ProbePlug.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<int> AllIndices() {
  return {0, 1, 2};
}

// Writes every callback into one list of strings, so a test can compare the order across different
// kinds of call and not just their number.
class RecordingHost : public IHostCallbacks {
public:
  void BeginEdit(int idx) override { events.push_back("begin " + std::to_string(idx)); }
  void PerformEdit(int idx, double n) override {
    events.push_back("perform " + std::to_string(idx));
    lastNormalized = n;
  }
  void EndEdit(int idx) override { events.push_back("end " + std::to_string(idx)); }
  bool PopupContextMenu(int idx, int x, int y) override {
    events.push_back("menu " + std::to_string(idx) + " " + std::to_string(x) + "," +
                     std::to_string(y));
    return true;
  }
  std::vector<std::string> events;
  // Starts outside the range 0 to 1, so a PerformEdit that never came cannot pass for a real
  // value.
  double lastNormalized = -1;
};

struct IOCase {
  const char* description;
  int nIn, nOut;
  bool legal;
};

TEST(IPlugBase, ChannelDescriptionGivesCountsAndLegalPairs) {
  ProbePlug stereo;
  EXPECT_EQ(stereo.NInChannels(), 2);
  EXPECT_EQ(stereo.NOutChannels(), 2);
  EXPECT_EQ(stereo.GetLatency(), 0);

  // A negative count leaves that side open: "2-2" accepts -1 in with 2 out but not with 1 out.
  // Pairs are matched as a whole, so "1-1 2-2" does not allow 1 in with 2 out.
  const IOCase cases[] = {{"2-2", 2, 2, true},      {"2-2", 1, 1, false},
                          {"2-2", 2, 1, false},     {"2-2", -1, 2, true},
                          {"2-2", 2, -1, true},     {"2-2", -1, 1, false},
                          {"1-1 2-2", 1, 1, true},  {"1-1 2-2", 1, 2, false},
                          {"1-2 2-2", -1, 2, true}, {"1-2 2-2", 1, -5, true}};
  for (const IOCase& c : cases) {
    ProbePlug plug(1, c.description);
    EXPECT_EQ(plug.LegalIO(c.nIn, c.nOut), c.legal)
        << c.description << " " << c.nIn << "-" << c.nOut;
  }
  // The instance takes 4 inputs here, so its channel counts are not simply those of the first pair
  // listed.
  ProbePlug wide(1, "1-2 4-2");
  EXPECT_EQ(wide.NInChannels(), 4);
  EXPECT_EQ(wide.NOutChannels(), 2);
}

TEST(IPlugBase, StartsAt44100AndStoresTheRate) {
  ProbePlug plug;
  EXPECT_EQ(plug.GetSampleRate(), 44100.0);
  plug.SetSampleRate(48000.5);
  EXPECT_EQ(plug.GetSampleRate(), 48000.5);
  EXPECT_EQ(&IPlugBase::CreationLock(), &IPlugBase::CreationLock());
}

TEST(IPlugBase, GainReductionKeepsTwoChannelsAndRefusesWhatIsNoFigure) {
  ProbePlug plug;
  EXPECT_EQ(plug.GetGainReductionDb(0), 0.0);
  EXPECT_EQ(plug.GetGainReductionDb(1), 0.0);
  plug.PublishGainReductionDb(0, 9.5);
  plug.PublishGainReductionDb(1, 3.25);
  // Channels other than 0 and 1 are dropped on publishing and read as 0, without touching the two
  // real ones.
  plug.PublishGainReductionDb(2, 7.0);
  plug.PublishGainReductionDb(-1, 7.0);
  EXPECT_EQ(plug.GetGainReductionDb(0), 9.5);
  EXPECT_EQ(plug.GetGainReductionDb(1), 3.25);
  EXPECT_EQ(plug.GetGainReductionDb(2), 0.0);
  EXPECT_EQ(plug.GetGainReductionDb(-1), 0.0);
  // A figure that is NaN or negative does not keep the earlier 9.5 or 3.25; it replaces them with
  // 0.
  plug.PublishGainReductionDb(0, kNaN);
  plug.PublishGainReductionDb(1, -2.0);
  EXPECT_EQ(plug.GetGainReductionDb(0), 0.0);
  EXPECT_EQ(plug.GetGainReductionDb(1), 0.0);
}

// A block's lowest gain, published as it is and read as the same decibel figure as before:
// -20 log10(gain) below unity, none at or above it and for what has no figure; either kind of
// publication replaces the other.
TEST(IPlugBase, GainReductionFromTheLowestGainReadsAsDecibels) {
  const double inf = std::numeric_limits<double>::infinity();
  // The largest double below 1, which must still give a tiny positive figure and not fall into the
  // case for unity.
  const double below_unity = std::nextafter(1.0, 0.0);
  const struct {
    double gain;
    double db;
  } cases[] = {{0.5, -20.0 * std::log10(0.5)},
               {0.001, -20.0 * std::log10(0.001)},
               {below_unity, -20.0 * std::log10(below_unity)},
               {1.0, 0.0},
               {2.0, 0.0},
               {inf, 0.0},
               {kNaN, 0.0},
               {-0.25, 0.0},
               {0.0, inf}};
  ProbePlug plug;
  for (const auto& c : cases) {
    plug.PublishLowestGain(1, c.gain);
    // The comparison is exact, so the reading has to be computed as -20 log10(gain) in double. A
    // gain of 0 gives infinity, which compares equal to itself.
    EXPECT_EQ(plug.GetGainReductionDb(1), c.db) << c.gain;
    EXPECT_EQ(plug.GetGainReductionDb(0), 0.0);
  }
  plug.PublishLowestGain(0, 0.5);
  plug.PublishGainReductionDb(0, 3.25);
  EXPECT_EQ(plug.GetGainReductionDb(0), 3.25);
  plug.PublishLowestGain(0, 0.1);
  EXPECT_EQ(plug.GetGainReductionDb(0), -20.0 * std::log10(0.1));
  plug.PublishLowestGain(2, 0.1);
  plug.PublishLowestGain(-1, 0.1);
  EXPECT_EQ(plug.GetGainReductionDb(2), 0.0);
}

TEST(IPlugBase, DefinesParametersInIndexOrder) {
  ProbePlug plug;
  ASSERT_EQ(plug.NParams(), 3);
  EXPECT_STREQ(plug.GetParam(0)->GetName(), "Switch");
  EXPECT_STREQ(plug.GetParam(1)->GetLabel(), "dB");
  EXPECT_EQ(plug.GetParam(1)->GetShape(), 2.0);
  EXPECT_EQ(plug.GetParam(2)->GetShape(), 1.0);  // shape applies to the one defined last only
  EXPECT_EQ(plug.GetParamValue(1), -10.0);
  EXPECT_EQ(plug.GetParam(3), nullptr);
  EXPECT_EQ(plug.GetParam(-1), nullptr);
  EXPECT_EQ(plug.GetParamValue(3), 0.0);
}

TEST(IPlugBase, PresetSlotsStartEmptyAndTheDefaultTakesTheFirst) {
  ProbePlug plug(3);
  ASSERT_EQ(plug.NPresets(), 3);
  EXPECT_STREQ(plug.GetPresetName(0), "-");
  EXPECT_STREQ(plug.GetPresetName(1), "empty");
  EXPECT_STREQ(plug.GetPresetName(3), "");
  // Slot 0 is already filled after construction, so the call takes slot 1, the first one still
  // empty, and a plug-in with one slot has nowhere left to store.
  EXPECT_TRUE(plug.StoreDefaultPreset());
  EXPECT_STREQ(plug.GetPresetName(1), "-");

  ProbePlug single;
  EXPECT_FALSE(single.StoreDefaultPreset());  // its only slot is taken
  EXPECT_FALSE(single.RestorePreset(1));
  EXPECT_FALSE(plug.RestorePreset(2));  // uninitialised slot
  EXPECT_TRUE(plug.changes.empty());
}

TEST(IPlugBase, RestorePresetWritesEveryValueThenNotifiesInOrder) {
  ProbePlug plug;
  // The plug-in takes ownership of the surface below; the raw pointer is kept only to read its
  // counters and is valid as long as the plug-in holds the surface.
  auto* surface = new RecordingSurface;
  plug.AttachEditorSurface(std::unique_ptr<IEditorSurface>(surface));
  plug.GetParam(0)->Set(1.0);
  plug.GetParam(1)->Set(-3.0);
  plug.GetParam(2)->Set(0.25);
  ASSERT_TRUE(plug.RestorePreset(0));
  EXPECT_EQ(plug.changes, AllIndices());
  // Every value is in place before the first notification.
  EXPECT_EQ(plug.valuesSeen, (std::vector<double>{0.0, -10.0, 1.0}));
  EXPECT_EQ(surface->refreshes, 1);
}

TEST(IPlugBase, SerializeParamsAppendsValuesInIndexOrder) {
  ProbePlug plug;
  ByteChunk chunk;
  // Four bytes already in the chunk show that the values are appended: the first double starts at
  // 4 and the total is 4 + 24 = 28.
  chunk.PutInt32(99);
  ASSERT_TRUE(plug.SerializeParams(chunk));
  ASSERT_EQ(chunk.Size(), 4 + 3 * 8);
  double v[3];
  int pos = 4;
  for (double& d : v) pos = chunk.GetDouble(d, pos);
  EXPECT_EQ(v[0], 0.0);
  EXPECT_EQ(v[1], -10.0);
  EXPECT_EQ(v[2], 1.0);
}

TEST(IPlugBase, UnserializeClampsRefusesNaNAndNotifiesAll) {
  ProbePlug plug;
  plug.GetParam(1)->Set(-20.0);
  ByteChunk chunk;
  chunk.PutDouble(0.3);  // a switch is clamped, not snapped
  chunk.PutDouble(kNaN);
  chunk.PutDouble(7.0);
  // The position moves past the refused NaN as well: three doubles end at 24, and the value after
  // the NaN is still read from its own place.
  EXPECT_EQ(plug.UnserializeParams(chunk, 0), 24);
  EXPECT_EQ(plug.GetParamValue(0), 0.3);
  EXPECT_EQ(plug.GetParamValue(1), -20.0);
  EXPECT_EQ(plug.GetParamValue(2), 1.0);
  EXPECT_EQ(plug.changes, AllIndices());
}

TEST(IPlugBase, ShortChunkLeavesTrailingParametersAndStillNotifiesAll) {
  ProbePlug plug;
  plug.GetParam(1)->Set(-20.0);
  plug.GetParam(2)->Set(0.5);
  ByteChunk chunk;
  chunk.PutInt32(0);
  chunk.PutDouble(1.0);
  chunk.PutBytes("abc", 3);  // not a whole double
  // The chunk holds 4 + 8 + 3 = 15 bytes. Reading from 4 takes one double and ends at 12; the next
  // would need bytes up to 20, so parameters 1 and 2 stay as they are.
  EXPECT_EQ(plug.UnserializeParams(chunk, 4), 12);
  EXPECT_EQ(plug.GetParamValue(0), 1.0);
  EXPECT_EQ(plug.GetParamValue(1), -20.0);
  EXPECT_EQ(plug.GetParamValue(2), 0.5);
  EXPECT_EQ(plug.changes, AllIndices());

  plug.changes.clear();
  // A start beyond the end reads nothing and comes back unchanged, yet all parameters are still
  // notified.
  EXPECT_EQ(plug.UnserializeParams(chunk, 500), 500);
  EXPECT_EQ(plug.changes, AllIndices());
}

TEST(IPlugBase, EditorChangeStoresInformsHostAndNotifies) {
  ProbePlug plug;
  RecordingHost host;
  plug.SetHostCallbacks(&host);
  plug.BeginInformHostOfParamChange(1);
  plug.SetParameterFromGUI(1, 0.5);
  plug.EndInformHostOfParamChange(1);
  // Parameter 1 runs from -40 to 0 with shape 2, so 0.5 becomes -40 + 40 x 0.25 = -30, while the
  // host receives the normalised 0.5.
  EXPECT_EQ(plug.GetParamValue(1), -30.0);
  EXPECT_EQ(host.lastNormalized, 0.5);
  EXPECT_EQ(plug.changes, std::vector<int>{1});
  EXPECT_TRUE(plug.PopupHostContextMenu(2, 10, 20));
  // Index 7 names no parameter, so the request is refused before it reaches the host and leaves no
  // event in the list below.
  EXPECT_FALSE(plug.PopupHostContextMenu(7, 10, 20));
  EXPECT_EQ(host.events,
            (std::vector<std::string>{"begin 1", "perform 1", "end 1", "menu 2 10,20"}));

  // NaN from a control, or an index that names nothing, changes nothing.
  plug.SetParameterFromGUI(1, kNaN);
  plug.SetParameterFromGUI(9, 0.5);
  EXPECT_EQ(plug.GetParamValue(1), -30.0);
  EXPECT_EQ(plug.changes, std::vector<int>{1});

  plug.SetHostCallbacks(nullptr);
  plug.SetParameterFromGUI(0, 0.7);  // no host: still stored and notified
  EXPECT_EQ(plug.GetParamValue(0), 1.0);
  EXPECT_FALSE(plug.PopupHostContextMenu(0, 0, 0));
}

TEST(IPlugBase, InstanceLockIsReentrantAndExclusive) {
  ProbePlug plug;
  plug.Lock();
  plug.Lock();
  // Atomic because this thread reads it while the other may be writing it.
  std::atomic<bool> otherGotIt{false};
  std::thread other([&] {
    plug.Lock();
    otherGotIt = true;
    plug.Unlock();
  });
  // Gives the other thread time to reach its Lock; without the pause the check could pass simply
  // because the thread had not run yet.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(otherGotIt);
  plug.Unlock();
  EXPECT_FALSE(otherGotIt);  // still held once
  plug.Unlock();
  // The join comes before the last check, as the other thread may take the lock some time after
  // the second Unlock.
  other.join();
  EXPECT_TRUE(otherGotIt);
}

}  // namespace
