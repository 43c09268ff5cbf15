// The module in a host someone else wrote: JUCE's VST3 hosting scans the
// built bundle, creates the plug-in, automates, bypasses, saves and restores
// it, and its audio is compared with the plug-in class run in this process.
#include "OrtelVersion.h"
#include "framework/IPlugAdapterCore.h"
#include "plugin/FactoryPresets.h"
#include "plugin/OrtelStereoCompressor.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

// Signal's time base and the rate given to both the hosted plug-in and Reference. The comparisons
// are exact to the bit, so both sides must use the same one.
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
// The bypass has its own ID outside the run of 0 to 16 that the sound parameters use, so tests
// look it up by this value and not by its place in the list.
constexpr uint32_t kBypassId = 1651532147;

// The bundle as this build installs it, or, for the release tests, one a package installed.
juce::String BundleDir() {
  const char* installed = std::getenv("ORTEL_TEST_INSTALLED_BUNDLE");
  return installed ? juce::String(installed) : juce::String(ORTEL_BUNDLE_DIR);
}

// The factory preset files this build installs, or those a package installed.
juce::String PresetsDir() {
  const char* installed = std::getenv("ORTEL_TEST_INSTALLED_VST3_PRESETS");
  return installed ? juce::String(installed) : juce::String(ORTEL_VST3_PRESETS_DIR);
}

// Fails by throwing unless the scan finds exactly one class, so callers need no check of their
// own. The description is returned as a copy because the array deletes its elements on leaving.
juce::PluginDescription Describe() {
  juce::VST3PluginFormat format;
  juce::OwnedArray<juce::PluginDescription> found;
  format.findAllTypesForFile(found, BundleDir());
  if (found.size() != 1)
    throw std::runtime_error("scanning the bundle found " + std::to_string(found.size()) +
                             " classes");
  return *found[0];
}

// Scans the bundle again and returns a fresh, prepared instance at its defaults; a failure throws.
// The precision has to be chosen before prepareToPlay, because that is where JUCE tells the
// plug-in which sample size to set up for.
std::unique_ptr<juce::AudioPluginInstance> Create(bool doublePrecision = false,
                                                  int block = kBlock) {
  juce::VST3PluginFormat format;
  juce::String error;
  auto instance = format.createInstanceFromDescription(Describe(), kRate, block, error);
  if (!instance) throw std::runtime_error(("cannot create the plug-in: " + error).toStdString());
  if (doublePrecision) instance->setProcessingPrecision(juce::AudioProcessor::doublePrecision);
  instance->prepareToPlay(kRate, block);
  return instance;
}

// Finds a parameter by its VST3 ID, which JUCE hands out as a decimal string. ID and list position
// differ: Preset and Bypass come first in the list, so ID 6, the threshold of channel 1, sits at
// index 8. An unknown ID gives null, and most callers dereference the result directly, so they
// must pass an ID that exists.
juce::AudioProcessorParameter* ParamById(juce::AudioPluginInstance& p, uint32_t id) {
  for (auto* param : p.getParameters())
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(param))
      if (hosted->getParameterID() == juce::String(static_cast<juce::uint32>(id))) return param;
  return nullptr;
}

// Two sines of different pitch and level under a shared, slowly moving envelope. The result
// depends on the frame count alone, so it can be built again wherever the untouched input is
// needed.
template <class T>
juce::AudioBuffer<T> Signal(int frames) {
  juce::AudioBuffer<T> b(2, frames);
  for (int i = 0; i < frames; ++i) {
    const double t = i / kRate;
    // The level moves between 0.2 and 0.95, reaching its first peak after 4000 frames. A single
    // block of 512 frames therefore sees just the start of the rise, up to about 0.35.
    const double env = 0.2 + 0.75 * std::fabs(std::sin(2.0 * M_PI * 3.0 * t));
    b.setSample(0, i, static_cast<T>(env * std::sin(2.0 * M_PI * 220.0 * t)));
    b.setSample(1, i, static_cast<T>(env * 0.8 * std::sin(2.0 * M_PI * 330.0 * t + 0.5)));
  }
  return b;
}

// The same plug-in class, driven in-process through the framework directly.
template <class T>
struct Reference {
  OrtelStereoCompressor plug;
  // Has to match what Create asks of the host: the same rate, the same maximum block and the
  // sample size that follows from T, 64 bits for double and 32 for float.
  explicit Reference(int block = kBlock) {
    plug.Initialize();
    plug.SetupProcessing(sizeof(T) == 8 ? 64 : 32, kRate, block);
  }
  // Runs n frames from offset, reading one buffer and writing another, so the input survives for
  // later comparison. The changes are taken by value, which keeps the array that the block points
  // into alive until the call is over.
  void Process(juce::AudioBuffer<T>& in, juce::AudioBuffer<T>& out, int offset, int n,
               std::vector<ParamChange> changes = {}) {
    const T* ip[2] = {in.getReadPointer(0, offset), in.getReadPointer(1, offset)};
    T* op[2] = {out.getWritePointer(0, offset), out.getWritePointer(1, offset)};
    HostBlock b;
    b.numSamples = n;
    b.SetBuses(ip, 2, op, 2);
    b.changes = changes.data();
    b.numChanges = static_cast<int32_t>(changes.size());
    // A failed ASSERT leaves this function and not the test, so the caller carries on with its
    // next block and the failure is still recorded.
    ASSERT_TRUE(plug.ProcessHostBlock(b));
  }
};

// The hosted instance's edit controller, with a reference the caller releases.
Steinberg::Vst::IEditController* ControllerOf(juce::AudioPluginInstance& p) {
  // JUCE gives access to the VST3 object through a visitor alone, so the pointer is carried out in
  // a field. It stays null if the instance is not a VST3 client, and it is borrowed: no reference
  // is taken for it.
  struct : juce::ExtensionsVisitor {
    void visitVST3Client(const VST3Client& client) override {
      component = client.getIComponentPtr();
    }
    Steinberg::Vst::IComponent* component = nullptr;
  } visitor;
  p.getExtensions(visitor);
  Steinberg::Vst::IEditController* controller = nullptr;
  // Asking the component for the controller works because one object serves as both. The query
  // adds the reference that the caller has to release; without a component the result stays null.
  if (visitor.component)
    visitor.component->queryInterface(Steinberg::Vst::IEditController::iid,
                                      reinterpret_cast<void**>(&controller));
  return controller;
}

// Exact equality on purpose: both sides run the same class on the same blocks, so a rounding
// difference already means that something reached them differently. It stops at the first mismatch
// and prints channel and frame. A NaN fails even when both sides have it, since NaN never equals
// itself.
template <class T>
void ExpectSame(const juce::AudioBuffer<T>& a, const juce::AudioBuffer<T>& b) {
  ASSERT_EQ(a.getNumSamples(), b.getNumSamples());
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < a.getNumSamples(); ++i)
      ASSERT_EQ(a.getSample(c, i), b.getSample(c, i)) << c << " " << i;
}

// Runs the hosted plug-in in place on the buffer, block by block.
template <class T>
void HostRun(juce::AudioPluginInstance& p, juce::AudioBuffer<T>& buf, int block) {
  juce::MidiBuffer midi;
  for (int off = 0; off < buf.getNumSamples(); off += block) {
    // The last block may be short: 9600 frames in blocks of 512 make 18 full ones and one of 384.
    const int n = std::min(block, buf.getNumSamples() - off);
    // The view refers to the buffer's own memory and copies nothing, so the processed samples land
    // in buf.
    juce::AudioBuffer<T> view(buf.getArrayOfWritePointers(), 2, off, n);
    p.processBlock(view, midi);
  }
}

template <class T>
void CompareWithClassInProcess() {
  auto hosted = Create(sizeof(T) == 8);
  Reference<T> ref;
  auto in = Signal<T>(9600);
  // The host works in place, so it gets a copy and the input stays intact for the reference and
  // for the level check at the end.
  juce::AudioBuffer<T> hostBuf(in), refOut(2, 9600);
  // Compress audibly: a host automates threshold and ratio of both channels.
  const std::vector<std::pair<uint32_t, float>> moves = {
      {6, 0.6f}, {12, 0.6f}, {7, 0.3f}, {13, 0.3f}};
  std::vector<ParamChange> changes;
  for (auto [id, v] : moves) {
    ParamById(*hosted, id)->setValue(v);
    // The reference gets the float widened to double, not the decimal literal, because the host's
    // side passes through a float as well. 0.6f widened is about 0.60000002, and a plain 0.6 would
    // set a slightly different threshold.
    changes.push_back({id, static_cast<double>(v)});
  }
  HostRun(*hosted, hostBuf, kBlock);
  for (int off = 0; off < 9600; off += kBlock) {
    // The host delivers the values set above with its first block, so the reference gets them at
    // offset 0. Later blocks carry none, as a value holds until it is changed.
    ref.Process(in, refOut, off, std::min(kBlock, 9600 - off),
                off == 0 ? changes : std::vector<ParamChange>{});
  }
  // Equality would also hold if both paths merely passed the signal through, which is why the peak
  // is compared with the input's afterwards.
  ExpectSame(hostBuf, refOut);
  // And it did compress.
  EXPECT_LT(hostBuf.getMagnitude(0, 0, 9600), in.getMagnitude(0, 0, 9600));
}

}  // namespace

TEST(JuceHost, ScanFindsTheClassWithItsDescription) {
  const auto d = Describe();
  EXPECT_EQ(d.name, "OrtelStereoCompressor");
  EXPECT_EQ(d.manufacturerName, "Veltrane");
  // Ties the scanned bundle to the version this test was built with, so an installed bundle of
  // another version fails here.
  EXPECT_EQ(d.version, ORTEL_VERSION_STRING);
  EXPECT_EQ(d.pluginFormatName, "VST3");
  EXPECT_FALSE(d.isInstrument);
  EXPECT_EQ(d.numInputChannels, 2);
  EXPECT_EQ(d.numOutputChannels, 2);
  EXPECT_TRUE(d.category.contains("Dynamics")) << d.category;
}

TEST(JuceHost, NineteenParametersWithNamesDefaultsAndTexts) {
  auto p = Create();
  auto params = p->getParameters();
  ASSERT_EQ(params.size(), 19);
  const char* names[19] = {"Preset",        "Bypass",           "Middle/Side processing",
                           "Link channels", "Enable Channel 1", "Enable Channel 2",
                           "Attack ch1",    "Release ch1",      "Threshold ch1",
                           "Ratio ch1",     "Softness ch1",     "Makeup Gain ch1",
                           "Attack ch2",    "Release ch2",      "Threshold ch2",
                           "Ratio ch2",     "Softness ch2",     "Makeup Gain ch2",
                           "Dry/Wet"};
  // Normalised values in JUCE's list order. Attack and ratio follow a square law, 1 + 99 n²:
  // 0.3015 squared is 1/11, which gives 10 ms, and 0.1005 squared is 1/99, which gives a ratio of
  // 2.
  const double defaults[19] = {0,
                               0,
                               0,
                               0,
                               1,
                               1,
                               0.30151134457776363,
                               0.30151134457776363,
                               1,
                               0.10050378152592121,
                               0.7071067811865476,
                               0,
                               0.30151134457776363,
                               0.30151134457776363,
                               1,
                               0.10050378152592121,
                               0.7071067811865476,
                               0,
                               1};
  // JUCE hands values over as floats: the ratio's default arrives as 1.99999997.
  const char* defaultTexts[19] = {"-",    "off", "off",  "off",  "on",  "on",   "10.0",
                                  "10.0", "0.0", "2",    "-2.0", "0.0", "10.0", "10.0",
                                  "0.0",  "2",   "-2.0", "0.0",  "1.00"};
  for (int i = 0; i < 19; ++i) {
    EXPECT_EQ(params[i]->getName(128), names[i]) << i;
    EXPECT_FLOAT_EQ(params[i]->getDefaultValue(), static_cast<float>(defaults[i])) << i;
    EXPECT_FLOAT_EQ(params[i]->getValue(), static_cast<float>(defaults[i])) << i;
    EXPECT_EQ(params[i]->getText(static_cast<float>(defaults[i]), 128), defaultTexts[i]) << i;
  }
  EXPECT_EQ(params[6]->getLabel(), "ms");
  EXPECT_EQ(params[8]->getLabel(), "dB");
  EXPECT_EQ(params[2]->getText(0.6f, 128), "on");
  // Half way is 1 + 99 × 0.25 = 25.75 for both ratio and attack. The ratio's text drops the
  // fraction, while the attack's on the next line rounds to one decimal, 25.8.
  EXPECT_EQ(params[9]->getText(0.5f, 128), "25");
  EXPECT_EQ(params[6]->getText(0.5f, 128), "25.8");
  // JUCE counts the states of a switch, where VST3 counts the steps between them, so an on/off
  // parameter reports 2 here.
  EXPECT_EQ(params[2]->getNumSteps(), 2);
  ASSERT_NE(p->getBypassParameter(), nullptr);
  EXPECT_EQ(p->getBypassParameter()->getName(128), "Bypass");
}

TEST(JuceHost, ThirtyTwoBitAudioMatchesTheClassInProcess) {
  CompareWithClassInProcess<float>();
}

TEST(JuceHost, SixtyFourBitAudioMatchesTheClassInProcess) {
  // Asked of a throwaway instance first, since Create requests double precision without checking
  // that it is offered.
  ASSERT_TRUE(Create()->supportsDoublePrecisionProcessing());
  CompareWithClassInProcess<double>();
}

TEST(JuceHost, AutomationMidRunChangesTheSoundFromThatBlockOn) {
  auto hosted = Create();
  Reference<float> ref;
  auto in = Signal<float>(8192);
  juce::AudioBuffer<float> hostBuf(in), refOut(2, 8192);
  juce::MidiBuffer midi;
  // The change comes with block 4, at frame 2048 of 8192. Comparing the whole run shows that the
  // four blocks before it are unaffected and that the state carried across the change agrees as
  // well.
  for (int off = 0, k = 0; off < 8192; off += kBlock, ++k) {
    std::vector<ParamChange> changes;
    if (k == 4) {
      ParamById(*hosted, 9)->setValue(0.4f);   // make-up gain ch1
      ParamById(*hosted, 16)->setValue(0.5f);  // dry/wet
      changes = {{9, static_cast<double>(0.4f)}, {16, static_cast<double>(0.5f)}};
    }
    juce::AudioBuffer<float> view(hostBuf.getArrayOfWritePointers(), 2, off, kBlock);
    hosted->processBlock(view, midi);
    ref.Process(in, refOut, off, kBlock, changes);
  }
  ExpectSame(hostBuf, refOut);
}

TEST(JuceHost, BypassCopiesTheInputAndReleasingItProcessesAgain) {
  auto hosted = Create();
  auto in = Signal<float>(kBlock);
  juce::MidiBuffer midi;
  juce::AudioBuffer<float> buf(in);
  hosted->processBlockBypassed(buf, midi);
  ExpectSame(buf, in);
  // The bypassed call works through the plug-in's own bypass parameter, which is left on; the test
  // turns it off by hand before it processes again.
  EXPECT_EQ(hosted->getBypassParameter()->getValue(), 1.0f);

  buf.makeCopyOf(in);
  hosted->getBypassParameter()->setValue(0.0f);
  ParamById(*hosted, 16)->setValue(0.0f);  // dry only: processing, yet equal to the input
  ParamById(*hosted, 6)->setValue(0.2f);
  hosted->processBlock(buf, midi);
  EXPECT_EQ(hosted->getBypassParameter()->getValue(), 0.0f);
  buf.makeCopyOf(in);
  ParamById(*hosted, 16)->setValue(1.0f);
  hosted->processBlock(buf, midi);
  // Two samples are summed so that one which happens to come out unchanged, say near a zero
  // crossing, does not fail the test by itself.
  EXPECT_GT(std::fabs(buf.getSample(0, 100) - in.getSample(0, 100)) +
                std::fabs(buf.getSample(0, 400) - in.getSample(0, 400)),
            0.0f);

  // The other way into bypass: the parameter is set and the ordinary processBlock is called. The
  // compressor has been running by now, and none of its state may show in the copy.
  hosted->getBypassParameter()->setValue(1.0f);
  buf.makeCopyOf(in);
  hosted->processBlock(buf, midi);
  ExpectSame(buf, in);
}

// Every whole ratio typed in comes back as itself through JUCE's float values.
TEST(JuceHost, WholeRatiosShowThemselvesThroughFloatValues) {
  auto p = Create();
  auto* ratio = ParamById(*p, 7);
  ASSERT_NE(ratio, nullptr);
  // The text cuts the fraction off, so a value that returns a hair low would show one less: 2
  // comes back as 1.99999997 and would read "1". The formatter has to absorb that error without
  // rounding 25.75 up.
  for (int v = 1; v <= 100; ++v) {
    const float n = ratio->getValueForText(juce::String(v));
    EXPECT_EQ(ratio->getText(n, 128), juce::String(v)) << v;
  }
  EXPECT_EQ(ratio->getText(0.5f, 128), "25");  // 25.75 still truncates
}

// The bypass as a validator checks it: set through the edit controller, read back there, its
// texts both ways, and the processing follows it.
TEST(JuceHost, BypassIsSetInTheControllerAndReadsBackWithItsTexts) {
  auto p = Create();
  struct : juce::ExtensionsVisitor {
    void visitVST3Client(const VST3Client& client) override {
      component = client.getIComponentPtr();
    }
    Steinberg::Vst::IComponent* component = nullptr;
  } visitor;
  p->getExtensions(visitor);
  Steinberg::Vst::IComponent* component = visitor.component;
  ASSERT_NE(component, nullptr);
  Steinberg::Vst::IEditController* controller = nullptr;
  ASSERT_EQ(component->queryInterface(Steinberg::Vst::IEditController::iid,
                                      reinterpret_cast<void**>(&controller)),
            Steinberg::kResultOk);
  auto* bypass = p->getBypassParameter();
  ASSERT_NE(bypass, nullptr);
  const auto in = Signal<float>(kBlock);
  juce::MidiBuffer midi;
  for (const double v : {1.0, 0.0}) {
    // Set on the controller directly and not through JUCE's parameter, so the block processed
    // below has to follow the value held there.
    EXPECT_EQ(controller->setParamNormalized(kBypassId, v), Steinberg::kResultOk) << v;
    EXPECT_EQ(controller->getParamNormalized(kBypassId), v);
    Steinberg::Vst::String128 text{};
    ASSERT_EQ(controller->getParamStringByValue(kBypassId, v, text), Steinberg::kResultOk);
    // Starts outside the range 0 to 1, so a call that reports success without writing a value is
    // caught.
    Steinberg::Vst::ParamValue back = -1;
    ASSERT_EQ(controller->getParamValueByString(kBypassId, text, back), Steinberg::kResultOk);
    EXPECT_EQ(back, v);
    EXPECT_EQ(bypass->getText(static_cast<float>(v), 128), v > 0.5 ? "on" : "off");
    EXPECT_EQ(bypass->getValueForText(v > 0.5 ? "on" : "off"), static_cast<float>(v));
    juce::AudioBuffer<float> buf(in);
    p->processBlock(buf, midi);
    // With bypass off, even the default settings do not return the input bit for bit, so one
    // differing sample shows that processing has resumed.
    if (v > 0.5)
      ExpectSame(buf, in);
    else
      EXPECT_NE(buf.getSample(0, 300), in.getSample(0, 300));
  }
  controller->release();
  EXPECT_EQ(ParamById(*p, Steinberg::Vst::ParamID{1886548852})->getText(0.0f, 128), "-");
}

TEST(JuceHost, StateRoundTripsThroughTheHostsSaveAndRestore) {
  auto a = Create();
  // The values set here all differ from the defaults (0.7 against 0.30, 1 against 0, 0.25 against
  // 1, bypass on), so a restore that did nothing could not pass.
  ParamById(*a, 4)->setValue(0.7f);
  ParamById(*a, 0)->setValue(1.0f);
  ParamById(*a, 16)->setValue(0.25f);
  a->getBypassParameter()->setValue(1.0f);
  auto in = Signal<float>(kBlock);
  juce::AudioBuffer<float> buf(in);
  juce::MidiBuffer midi;
  a->processBlock(buf, midi);  // the values reach the plug-in with a block, as in a session

  juce::MemoryBlock saved;
  a->getStateInformation(saved);
  auto b = Create();
  b->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
  for (uint32_t id : {4u, 0u, 16u})
    EXPECT_FLOAT_EQ(ParamById(*b, id)->getValue(), ParamById(*a, id)->getValue()) << id;
  EXPECT_FLOAT_EQ(ParamById(*b, kBypassId)->getValue(), 1.0f);
  juce::MemoryBlock again;
  b->getStateInformation(again);
  // Saving the restored instance must give the same bytes, which also covers the parameters not
  // compared one by one.
  EXPECT_EQ(again, saved);
}

// Each factory preset file, read by JUCE's own VST3 preset reader: the controller holds the
// table's values, the sound is the class's set to them, and JUCE's own preset writer writes the
// same file back.
TEST(JuceHost, FactoryPresetFilesSetTheTablesValuesAndSound) {
  for (const FactoryPreset& preset : kFactoryPresets) {
    SCOPED_TRACE(preset.name);
    // The file is found by the preset's name, so renaming a table entry means renaming its file.
    const juce::File file(PresetsDir() + "/" + preset.name + ".vstpreset");
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    auto hosted = Create();
    struct : juce::ExtensionsVisitor {
      void visitVST3Client(const VST3Client& client) override {
        // The order matters: getPreset after setPreset writes out what was just loaded. The
        // visitor's method takes no further arguments, so input and results travel through its
        // fields.
        loaded = client.setPreset(*bytes);
        written = client.getPreset();
      }
      const juce::MemoryBlock* bytes = nullptr;
      bool loaded = false;
      juce::MemoryBlock written;
    } visitor;
    visitor.bytes = &bytes;
    hosted->getExtensions(visitor);
    ASSERT_TRUE(visitor.loaded);
    EXPECT_EQ(visitor.written, bytes);

    Steinberg::Vst::IEditController* controller = ControllerOf(*hosted);
    ASSERT_NE(controller, nullptr);
    for (int i = 0; i < ParamCount; ++i) {
      const auto id = static_cast<Steinberg::Vst::ParamID>(i);
      // The table holds plain units and the controller normalised values, so they are converted
      // back before comparing. The tolerance of 1e-9 allows for rounding on the way there and
      // back.
      const double plain =
          controller->normalizedParamToPlain(id, controller->getParamNormalized(id));
      EXPECT_NEAR(plain, preset.values[static_cast<size_t>(i)], 1e-9)
          << kParameterTable[static_cast<size_t>(i)].name;
    }
    controller->release();

    Reference<float> ref;
    for (int i = 0; i < ParamCount; ++i) {
      // The reference takes the table's plain values straight into its parameters.
      // OnParameterChange follows each Set so that the class acts on the new value and not on the
      // one before.
      ref.plug.GetParam(i)->Set(preset.values[static_cast<size_t>(i)]);
      ref.plug.OnParameterChange(i);
    }
    auto in = Signal<float>(4 * kBlock);
    juce::AudioBuffer<float> hostBuf(in), refOut(2, 4 * kBlock);
    HostRun(*hosted, hostBuf, kBlock);
    for (int off = 0; off < 4 * kBlock; off += kBlock) ref.Process(in, refOut, off, kBlock);
    ExpectSame(hostBuf, refOut);
  }
}

TEST(JuceHost, MonoLayoutIsRefusedAndStereoKeepsWorking) {
  auto p = Create();
  // A bus layout may be changed only while the processor is not prepared, hence the release here
  // and the new prepareToPlay before audio runs again.
  p->releaseResources();
  juce::AudioProcessor::BusesLayout mono;
  mono.inputBuses.add(juce::AudioChannelSet::mono());
  mono.outputBuses.add(juce::AudioChannelSet::mono());
  EXPECT_FALSE(p->setBusesLayout(mono));
  // A refused layout must leave the earlier one in place, so the channel counts are read again.
  EXPECT_EQ(p->getTotalNumInputChannels(), 2);
  EXPECT_EQ(p->getTotalNumOutputChannels(), 2);
  p->prepareToPlay(kRate, kBlock);
  auto buf = Signal<float>(kBlock);
  juce::MidiBuffer midi;
  p->processBlock(buf, midi);
  EXPECT_TRUE(std::isfinite(buf.getSample(1, 10)));
}

TEST(JuceHost, ValidatorStyleAbuse) {
  auto p = Create();
  juce::MidiBuffer midi;
  // Prepare and release repeatedly with changing block sizes and rates.
  for (int k = 0; k < 5; ++k) {
    p->releaseResources();
    // Even rounds use 96 kHz and odd ones 44.1 kHz, with blocks of 64, 128, 256, 512 and 1024.
    p->prepareToPlay(k % 2 ? 44100.0 : 96000.0, 64 << k);
  }
  p->releaseResources();
  // Back to the set-up Reference uses. The exact comparison below then also shows that nothing is
  // left over from the earlier rates and sizes.
  p->prepareToPlay(kRate, kBlock);
  // Block sizes from 1 to the maximum in one run, on another thread, random values meanwhile.
  Reference<float> ref;
  auto in = Signal<float>(16000);
  juce::AudioBuffer<float> hostBuf(in), refOut(2, 16000);
  std::thread audio([&] {
    int off = 0;
    // Block sizes grow by one each time: 1 to 178 cover 15931 frames, and the last block is cut to
    // the remaining 69. The reference gets the same split on the same thread.
    for (int n = 1; off < 16000; n = n % kBlock + 1) {
      const int len = std::min(n, 16000 - off);
      juce::AudioBuffer<float> view(hostBuf.getArrayOfWritePointers(), 2, off, len);
      p->processBlock(view, midi);
      ref.Process(in, refOut, off, len);
      off += len;
    }
  });
  // Both buffers are written by the thread, so they may be read only after the join.
  audio.join();
  ExpectSame(hostBuf, refOut);

  // A fixed seed makes a failing set of values repeatable.
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  auto params = p->getParameters();
  for (int k = 0; k < 40; ++k) {
    // Starts at index 2 to leave Preset and Bypass alone; with bypass on, the input would be
    // copied and the random settings never tried.
    for (int i = 2; i < 19; ++i) params[i]->setValue(u(rng));
    juce::AudioBuffer<float> buf = Signal<float>(64);
    p->processBlock(buf, midi);
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < 64; ++i) ASSERT_TRUE(std::isfinite(buf.getSample(c, i)));
  }
}

// Moduleinfo.json agrees with what the factory answers.

namespace {

// Starts out zeroed, so whatever the factory does not fill in compares as empty. The fields are
// plain copies and stay valid after the module is closed.
struct FactoryAnswers {
  Steinberg::PFactoryInfo factory{};
  Steinberg::PClassInfo2 cls{};
};

// Asked through the SDK's own declarations, as JUCE compiles them.
FactoryAnswers AskFactory() {
  juce::DynamicLibrary lib;
  const auto so =
      juce::File(BundleDir()).getChildFile("Contents/x86_64-linux/OrtelStereoCompressor.so");
  if (!lib.open(so.getFullPathName())) throw std::runtime_error("cannot open the module");
  auto entry = reinterpret_cast<bool (*)(void*)>(lib.getFunction("ModuleEntry"));
  auto exitFn = reinterpret_cast<bool (*)()>(lib.getFunction("ModuleExit"));
  auto get = reinterpret_cast<::GetFactoryProc>(lib.getFunction("GetPluginFactory"));
  // The checks run left to right, so ModuleEntry is called only once all three functions are known
  // to exist. It has to succeed before the factory is asked for.
  if (!entry || !exitFn || !get || !entry(lib.getNativeHandle()))
    throw std::runtime_error("no entry points");
  FactoryAnswers a;
  Steinberg::IPluginFactory* f = get();
  f->getFactoryInfo(&a.factory);
  Steinberg::IPluginFactory2* f2 = nullptr;
  // If the second interface is missing, the class fields stay zero and the comparisons in the test
  // fail, so no separate error is needed.
  if (f->queryInterface(Steinberg::IPluginFactory2_iid, reinterpret_cast<void**>(&f2)) ==
      Steinberg::kResultOk) {
    f2->getClassInfo2(0, &a.cls);
    f2->release();
  }
  // Both factory references are given back before ModuleExit, since the objects run code that
  // lives in the module. The library itself is closed when lib goes out of scope.
  f->release();
  exitFn();
  return a;
}

}  // namespace

TEST(ModuleInfo, AgreesWithTheFactory) {
  const auto json =
      juce::JSON::parse(juce::File(BundleDir()).getChildFile("Contents/Resources/moduleinfo.json"));
  // A missing or malformed file parses to an empty value, which is stopped here before the fields
  // are read.
  ASSERT_TRUE(json.isObject());
  const auto a = AskFactory();
  EXPECT_EQ(json["Name"].toString(), juce::String(a.cls.name));
  EXPECT_EQ(json["Version"].toString(), juce::String(a.cls.version));
  const auto fi = json["Factory Info"];
  EXPECT_EQ(fi["Vendor"].toString(), juce::String(a.factory.vendor));
  EXPECT_EQ(fi["URL"].toString(), juce::String(a.factory.url));
  EXPECT_EQ(fi["E-Mail"].toString(), juce::String(a.factory.email));
  EXPECT_EQ(static_cast<bool>(fi["Flags"]["Unicode"]),
            (a.factory.flags & Steinberg::PFactoryInfo::kUnicode) != 0);
  EXPECT_EQ(static_cast<bool>(fi["Flags"]["Classes Discardable"]),
            (a.factory.flags & Steinberg::PFactoryInfo::kClassesDiscardable) != 0);
  ASSERT_TRUE(json["Classes"].isArray());
  ASSERT_EQ(json["Classes"].size(), 1);
  const auto c = json["Classes"][0];
  // The 16 ID bytes as 32 hex digits: a group size of 0 leaves out the spaces, and the file uses
  // capitals.
  EXPECT_EQ(c["CID"].toString(), juce::String::toHexString(a.cls.cid, 16, 0).toUpperCase());
  EXPECT_EQ(c["Category"].toString(), juce::String(a.cls.category));
  EXPECT_EQ(c["Name"].toString(), juce::String(a.cls.name));
  // An empty class vendor means the factory's, which is what hosts record.
  EXPECT_EQ(c["Vendor"].toString(),
            juce::String(a.cls.vendor[0] ? a.cls.vendor : a.factory.vendor));
  EXPECT_EQ(c["Version"].toString(), juce::String(a.cls.version));
  EXPECT_EQ(c["SDKVersion"].toString(), juce::String(a.cls.sdkVersion));
  EXPECT_EQ(static_cast<int>(c["Class Flags"]), static_cast<int>(a.cls.classFlags));
  EXPECT_EQ(static_cast<int>(c["Cardinality"]), a.cls.cardinality);
  // The file lists the sub-categories as an array, the factory as one string separated by "|", so
  // they are joined first. Their order has to agree too.
  juce::StringArray subs;
  for (const auto& s : *c["Sub Categories"].getArray()) subs.add(s.toString());
  EXPECT_EQ(subs.joinIntoString("|"), juce::String(a.cls.subCategories));
}
