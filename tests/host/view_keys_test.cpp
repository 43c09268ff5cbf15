// The keys a VST3 host hands the view (IPlugView::onKeyDown), in the editor's terms.
#include <gtest/gtest.h>

#include "host/vst3/Vst3PlugViewInput.h"

using vst3host::EditorKeyOf;

TEST(ViewKeys, VirtualKeyCodesBecomeTheEditorsKeys) {
  const struct {
    vst3::int16 code;
    EditorKey key;
  } cases[] = {{1, EditorKey::Backspace}, {4, EditorKey::Enter},     {19, EditorKey::Enter},
               {6, EditorKey::Escape},    {0, EditorKey::Character}, {2, EditorKey::Character},
               {5, EditorKey::Character}, {-1, EditorKey::Character}};
  for (const auto& c : cases) EXPECT_EQ(EditorKeyOf(c.code), c.key) << c.code;
}
