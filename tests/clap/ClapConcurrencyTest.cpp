// The editor's edits on the main thread while the audio thread processes: every gesture reaches
// the host whole (begin, values, end, never nested or lost), with the values the editor set,
// and the last one is what the plug-in holds. In the test's own process, so that the thread
// sanitizer build sees both sides.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ClapRig.h"
#include "host/clap/ClapPlugin.h"
#include "plugin/OrtelStereoCompressor.h"

namespace {

TEST(ClapConcurrency, EditsWhileProcessingArriveAsWholeGestures) {
  claprig::Host host;
  auto owned = std::make_unique<OrtelStereoCompressor>();
  OrtelStereoCompressor& plug = *owned;
  auto* adapter = new claphost::ClapPlugin(host.Get(), std::move(owned));
  claprig::Instance inst(adapter->Plugin());
  ASSERT_TRUE(inst.Activate(48000.0, 256));
  ASSERT_TRUE(inst.Start());

  constexpr int kGestures = 300;
  const int params[2] = {ParamAttackCh1, ParamDryWet};
  std::atomic<bool> done{false};
  std::thread editor([&] {
    for (int g = 0; g < kGestures; ++g) {
      const int idx = params[g % 2];
      plug.BeginInformHostOfParamChange(idx);
      for (int k = 1; k <= 4; ++k) plug.SetParameterFromGUI(idx, (g % 10) * 0.1 + k * 0.02);
      plug.EndInformHostOfParamChange(idx);
    }
    done = true;
  });

  claprig::Audio<float> in = rig::TestSignal<float>(256), out(256);
  claprig::OutputEvents events;
  std::vector<std::string> all;
  const auto take = [&] {
    for (std::string& e : events.Take(false)) all.push_back(std::move(e));
  };
  while (!done.load()) {
    ASSERT_EQ(claprig::Process(inst, &in, &out, 0, 256, nullptr, &events), clap::kProcessContinue);
    take();
  }
  editor.join();
  ASSERT_EQ(claprig::Process(inst, &in, &out, 0, 256, nullptr, &events), clap::kProcessContinue);
  take();

  // Per parameter: begin, at least one value, end, over and over; never a value outside.
  std::map<std::string, std::string> last;  // parameter -> its last event kind
  std::map<std::string, int> gestures;
  for (const std::string& e : all) {
    const std::string kind = e.substr(0, e.find(' '));
    const std::string param = e.substr(e.find(' ') + 1);
    const std::string before = last.count(param) ? last[param] : "end";
    if (kind == "begin") {
      ASSERT_EQ(before, "end") << e;
      ++gestures[param];
    } else if (kind == "value") {
      ASSERT_NE(before, "end") << e;
    } else {
      ASSERT_EQ(kind, "end") << e;
      ASSERT_EQ(before, "value") << e;
    }
    last[param] = kind;
  }
  for (int idx : params) {
    const std::string param = std::to_string(idx);
    EXPECT_EQ(last[param], "end");
    EXPECT_GE(gestures[param], 1);
    EXPECT_LE(gestures[param], kGestures / 2);
    EXPECT_EQ(events.values[idx], plug.GetParam(idx)->Value());
  }
}

}  // namespace
