#pragma once

#include "framework/graphics/EditorKey.h"
#include "host/vst3/Vst3PlugView.h"
#include "host/vst3/Vst3Plugin.h"

namespace vst3host {

// A key code of IPlugView::onKeyDown in the editor's terms: 1 back, 4 return, 6 escape,
// 19 enter; every other key is the character it comes with.
constexpr EditorKey EditorKeyOf(vst3::int16 keyCode) noexcept {
  switch (keyCode) {
    case 1:
      return EditorKey::Backspace;
    case 4:
    case 19:
      return EditorKey::Enter;
    case 6:
      return EditorKey::Escape;
    default:
      return EditorKey::Character;
  }
}

// Marks this view as the one handling input while the window processes its events, so that a
// right press asks the host for a menu on this view.
class Vst3PlugView::InputScope {
public:
  explicit InputScope(Vst3PlugView& view) noexcept
      : mOwner(view.mOwner),
        mPrevious(mOwner.ExchangeInputView(static_cast<vst3::IPlugView*>(&view))) {}
  ~InputScope() { mOwner.ExchangeInputView(mPrevious); }
  InputScope(const InputScope&) = delete;
  InputScope& operator=(const InputScope&) = delete;

private:
  Vst3Plugin& mOwner;
  vst3::IPlugView* mPrevious;
};

}  // namespace vst3host
