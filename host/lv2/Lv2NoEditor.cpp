#include "plugin/OrtelStereoCompressor.h"

// The DSP module never shows the editor (the UI module does): its instances are built without
// one, so that no GUI library is linked into it and it loads in hosts without a GUI stack.
void OrtelStereoCompressor::BuildEditor() {}
