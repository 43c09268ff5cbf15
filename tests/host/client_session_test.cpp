// Our own host side follows the VST3 sequence: the plug-in object's lifecycle tracking, read
// in-process, sees every stage in order and no call out of order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/client/Vst3Client.h"
#include "host/vst3/Vst3Factory.h"
#include "host/vst3/Vst3Plugin.h"

using namespace vst3;
using vst3host::Vst3Lifecycle;

namespace {

constexpr uint32_t kAllStages = Vst3Lifecycle::kInitialised | Vst3Lifecycle::kSetUp |
                                Vst3Lifecycle::kActive | Vst3Lifecycle::kProcessing;

struct InProcessFactory {
  IPluginFactory* factory = vst3host::Vst3Factory::Acquire();
  ~InProcessFactory() { factory->release(); }
};

const Vst3Lifecycle& LifecycleOf(vst3client::Session& session) {
  return static_cast<vst3host::Vst3Plugin*>(session.Plugin().component)->Lifecycle();
}

tresult ProcessSilence(vst3client::Session& session, int frames,
                       IParameterChanges* changes = nullptr) {
  std::vector<float> in(static_cast<std::size_t>(frames)), out(in.size());
  float* ip[2] = {in.data(), in.data()};
  float* op[2] = {out.data(), out.data()};
  AudioBusBuffers inBus{2, 0, {ip}}, outBus{2, 0, {op}};
  ProcessData d{};
  d.symbolicSampleSize = kSample32;
  d.numSamples = frames;
  d.numInputs = 1;
  d.numOutputs = 1;
  d.inputs = &inBus;
  d.outputs = &outBus;
  d.inputParameterChanges = changes;
  return session.Process(d);
}

}  // namespace

TEST(ClientSession, TakesThePlugInThroughTheSequenceWithoutAMisstep) {
  InProcessFactory f;
  vst3client::Session session("session-test");
  std::string error;
  ASSERT_TRUE(session.Open(f.factory, error)) << error;
  const Vst3Lifecycle& life = LifecycleOf(session);
  EXPECT_EQ(life.Stages(), Vst3Lifecycle::kInitialised);
  EXPECT_EQ(ProcessSilence(session, 64), kResultFalse);  // not started: the plug-in is not asked

  for (const ProcessSetup& setup : {ProcessSetup{kOffline, kSample32, 256, 48000.0},
                                    ProcessSetup{kRealtime, kSample32, 64, 96000.0}}) {
    ASSERT_TRUE(session.Start(setup, error)) << error;
    EXPECT_EQ(life.Stages(), kAllStages);
    vst3client::ParameterChanges changes;
    changes.Set(6, 0.5);
    EXPECT_EQ(ProcessSilence(session, 0, &changes), kResultOk);
    EXPECT_EQ(ProcessSilence(session, 64), kResultOk);
    // Starting again stops first, so a new set-up never meets a running processor.
    session.Stop();
    EXPECT_EQ(life.Stages(), Vst3Lifecycle::kInitialised | Vst3Lifecycle::kSetUp);
  }
  ASSERT_TRUE(session.Start(ProcessSetup{kRealtime, kSample32, 128, 44100.0}, error)) << error;
  ASSERT_TRUE(session.Start(ProcessSetup{kRealtime, kSample32, 128, 48000.0}, error)) << error;
  session.Plugin().component->addRef();  // keep the object to read its record after Close
  IComponent* component = session.Plugin().component;
  session.Close();
  EXPECT_EQ(life.Stages(), 0u);
  EXPECT_EQ(life.Missteps(), 0u);
  component->release();
}

TEST(ClientSession, TheTrackingSeesAHostThatProcessesBeforeActivating) {
  // What ortel-process once did: the settings flushed through process before setActive.
  InProcessFactory f;
  vst3client::Instance inst;
  vst3client::HostApplication app;
  std::string error;
  ASSERT_TRUE(inst.Create(f.factory, error)) << error;
  ASSERT_EQ(inst.component->initialize(&app), kResultOk);
  ProcessSetup setup{kOffline, kSample32, 256, 48000.0};
  ASSERT_EQ(inst.processor->setupProcessing(setup), kResultOk);
  ProcessData flush{};
  EXPECT_EQ(inst.processor->process(flush), kResultOk);  // served, as hosts rely on it
  ASSERT_EQ(inst.component->setActive(1), kResultOk);
  const auto& life = static_cast<vst3host::Vst3Plugin*>(inst.component)->Lifecycle();
  EXPECT_EQ(life.Missteps(), Vst3Lifecycle::kProcessedOutsideProcessing);
  inst.component->terminate();
  EXPECT_EQ(life.Missteps(),
            Vst3Lifecycle::kProcessedOutsideProcessing | Vst3Lifecycle::kTerminatedWhileActive);
}

// A developer running a host in a debug build sees each misstep once, on stderr, reported by the
// next main-thread lifecycle call (what the audio thread notes waits for one); release builds
// stay silent.
TEST(ClientSession, DebugBuildsReportEachMisstepOnceFromTheMainThread) {
#ifdef NDEBUG
  constexpr bool kReports = false;
#else
  constexpr bool kReports = true;
#endif
  const auto count = [](const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  InProcessFactory f;
  vst3client::Instance inst;
  vst3client::HostApplication app;
  std::string error;
  ASSERT_TRUE(inst.Create(f.factory, error)) << error;
  ASSERT_EQ(inst.component->initialize(&app), kResultOk);
  ProcessSetup setup{kRealtime, kSample32, 256, 48000.0};

  testing::internal::CaptureStderr();
  ProcessData flush{};
  EXPECT_EQ(inst.processor->process(flush), kResultOk);
  EXPECT_EQ(inst.processor->process(flush), kResultOk);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // not from the audio thread

  testing::internal::CaptureStderr();
  ASSERT_EQ(inst.component->setActive(1), kResultOk);
  ASSERT_EQ(inst.processor->setupProcessing(setup), kResultOk);
  ASSERT_EQ(inst.processor->setupProcessing(setup), kResultOk);
  EXPECT_EQ(inst.processor->process(flush), kResultOk);
  inst.component->terminate();
  const std::string text = testing::internal::GetCapturedStderr();
  const int once = kReports ? 1 : 0;
  EXPECT_EQ(count(text, "host misstep"), 4 * once) << text;
  EXPECT_EQ(count(text, "process outside setProcessing"), once) << text;
  EXPECT_EQ(count(text, "setActive before any setupProcessing"), once) << text;
  EXPECT_EQ(count(text, "setupProcessing while active"), once) << text;
  EXPECT_EQ(count(text, "terminate while active"), once) << text;
  if (kReports) {
    EXPECT_LT(text.find("process outside"), text.find("setupProcessing while active")) << text;
  }
}
