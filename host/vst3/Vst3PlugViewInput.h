#pragma once

#include "host/vst3/Vst3PlugView.h"
#include "host/vst3/Vst3Plugin.h"

namespace vst3host {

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
