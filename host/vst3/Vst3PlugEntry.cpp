/*
 * Ties the factory to the concrete plug-in class it builds.
 */
#include "host/vst3/Vst3Factory.h"
#include "plugin/OrtelStereoCompressor.h"

namespace vst3host {

std::unique_ptr<IPlugAdapterCore> CreatePlug() {
  return std::make_unique<OrtelStereoCompressor>();
}

}  // namespace vst3host
