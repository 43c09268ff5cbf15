// The gain-reduction figure a host block leaves behind, with the plug-in object driven through
// its VST3 interfaces in this process so that the figure can be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "host/client/Vst3Client.h"
#include "host/vst3/Vst3Plugin.h"
#include "plugin/OrtelStereoCompressor.h"

using namespace vst3;

namespace {

// One instance through the VST3 sequence, with the plug-in class kept in view.
class Driven {
public:
  explicit Driven(int32 maxBlock) {
    auto owned = std::make_unique<OrtelStereoCompressor>();
    mPlug = owned.get();
    mObject = new vst3host::Vst3Plugin(std::move(owned));
    EXPECT_EQ(mObject->initialize(nullptr), kResultOk);
    ProcessSetup setup{kRealtime, kSample32, maxBlock, 48000.0};
    EXPECT_EQ(mObject->setupProcessing(setup), kResultOk);
    EXPECT_EQ(mObject->setActive(1), kResultOk);
    EXPECT_EQ(mObject->setProcessing(1), kResultOk);
    // Threshold -20 dB and ratio 9.9 on both channels, with the first block.
    for (ParamID id : {6u, 12u}) mChanges.Set(id, 0.5);
    for (ParamID id : {7u, 13u}) mChanges.Set(id, 0.3);
  }
  ~Driven() {
    mObject->setProcessing(0);
    mObject->setActive(0);
    mObject->terminate();
    mObject->release();
  }

  // Frames [offset, offset + n) of the two channels, in one processing call.
  void Process(std::vector<float> (&in)[2], int offset, int n) {
    std::vector<float> out[2] = {std::vector<float>(static_cast<size_t>(n)),
                                 std::vector<float>(static_cast<size_t>(n))};
    float* ip[2] = {in[0].data() + offset, in[1].data() + offset};
    float* op[2] = {out[0].data(), out[1].data()};
    AudioBusBuffers inBus{2, 0, {ip}}, outBus{2, 0, {op}};
    ProcessData d{};
    d.processMode = kRealtime;
    d.symbolicSampleSize = kSample32;
    d.numSamples = n;
    d.numInputs = 1;
    d.numOutputs = 1;
    d.inputs = &inBus;
    d.outputs = &outBus;
    d.inputParameterChanges = &mChanges;
    ASSERT_EQ(mObject->process(d), kResultOk);
    mChanges.Clear();
  }
  double ReductionDb(int channel) const { return mPlug->GetGainReductionDb(channel); }

private:
  OrtelStereoCompressor* mPlug;
  vst3host::Vst3Plugin* mObject;
  vst3client::ParameterChanges mChanges;
};

// A loud burst at the start of each long block, quieter to its end, so that the last piece of
// a block reduces much less than its first: channel 1 bursts in the first block, channel 2 in
// the second.
void BurstSignal(std::vector<float> (&in)[2], int block, int blocks) {
  for (auto& ch : in) ch.assign(static_cast<size_t>(block * blocks), 0.0f);
  for (int i = 0; i < block * blocks; ++i) {
    const int at = i % block;
    const int which = i / block;
    for (int c = 0; c < 2; ++c) {
      const double level = at < block / 8 && which % 2 == c ? 0.9 : 0.05;
      in[c][static_cast<size_t>(i)] = static_cast<float>(level * std::sin(0.05 * i + c));
    }
  }
}

TEST(HostBlockMeter, ALongBlockReportsItsDeepestReductionNotItsLastPieces) {
  // Longer than the announced maximum (pieces of that size), and longer than the longest piece
  // there is.
  const struct {
    int32 maxBlock;
    int block;
  } cases[] = {{1024, 8192}, {512, 3000}, {20000, 20000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.block << " frames, maximum " << c.maxBlock);
    constexpr int kBlocks = 3;
    std::vector<float> in[2];
    BurstSignal(in, c.block, kBlocks);
    Driven whole(c.maxBlock);
    // The same signal in short blocks: the deepest of those within a long block is its figure.
    Driven reference(256);
    for (int b = 0; b < kBlocks; ++b) {
      whole.Process(in, b * c.block, c.block);
      double deepest[2] = {0.0, 0.0};
      double last[2] = {0.0, 0.0};
      for (int off = 0; off < c.block; off += 256) {
        reference.Process(in, b * c.block + off, std::min(256, c.block - off));
        for (int ch = 0; ch < 2; ++ch) {
          last[ch] = reference.ReductionDb(ch);
          deepest[ch] = std::max(deepest[ch], last[ch]);
        }
      }
      for (int ch = 0; ch < 2; ++ch) {
        EXPECT_EQ(whole.ReductionDb(ch), deepest[ch]) << "block " << b << " channel " << ch;
        if (b % 2 == ch) {
          EXPECT_GT(deepest[ch], last[ch] + 3.0);  // the burst shows
        }
      }
    }
  }
}

}  // namespace
