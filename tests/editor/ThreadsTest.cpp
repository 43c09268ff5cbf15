#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "FixtureEditor.h"

// The audio thread pushes host automation and greying into the controls while the editor's
// thread draws and drags; run under the thread sanitizer this shows any unguarded sharing.
TEST(EditorThreads, AudioThreadPushesWhileTheEditorDrawsAndIsDragged) {
  FixtureEditor f;
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    for (int i = 0; !stop.load(); ++i) {
      IPlugBase::ScopedLock lock(f.plug);
      const double n = (i % 101) / 100.0;
      f.plug.GetParam(FixturePlug::ParamLevel)->SetNormalized(n);
      f.g->SetParameterFromPlug(FixturePlug::ParamLevel, n);
      f.g->SetParameterFromPlug(FixturePlug::ParamMix, 1.0 - n);
      f.level->SetGrayed(i % 2 == 0);
      if (i % 64 == 0) std::this_thread::yield();
    }
  });
  for (int round = 0; round < 200; ++round) {
    f.g->OnMouseDown(184, 40, MouseMods{true});
    f.g->OnMouseDrag(184, 40 - round % 7, MouseMods{true});
    f.g->OnMouseUp(184, 40 - round % 7, MouseMods{true});
    f.g->OnMouseWheel(253, 40, MouseMods{}, 1);
    f.g->Tick();
  }
  stop = true;
  audio.join();
  f.level->SetGrayed(false);
  f.g->Tick();
  const Canvas incremental = f.g->GetCanvas();
  f.g->DrawAll();
  EXPECT_EQ(pixels::CountDifferent(incremental, f.g->GetCanvas(), incremental.Bounds()), 0);
}
