#include "host/clap/ClapParameters.h"

#include <cmath>
#include <cstring>

#include "host/clap/ClapNames.h"

namespace claphost {

namespace {

// The adapter core's name for a parameter ParameterPosition knows.
std::uint32_t CoreId(clap::id paramId) {
  return paramId == kBypassId ? IPlugAdapterCore::kBypassId : paramId;
}

}  // namespace

std::uint32_t ParameterCount(const IPlugAdapterCore& plug) {
  return static_cast<std::uint32_t>(plug.NParams()) + 1;
}

int ParameterPosition(const IPlugAdapterCore& plug, clap::id paramId) {
  if (paramId < static_cast<clap::id>(plug.NParams())) return static_cast<int>(paramId);
  return paramId == kBypassId ? plug.NParams() : -1;
}

bool ParameterInfo(const IPlugAdapterCore& plug, std::uint32_t position, clap::param_info& info) {
  if (position >= ParameterCount(plug)) return false;
  std::memset(&info, 0, sizeof info);
  if (const IParam* p = plug.GetParam(static_cast<int>(position))) {
    info.param_id = position;
    info.flags = clap::kParamIsAutomatable;
    if (p->GetKind() == IParam::Kind::Switch) info.flags |= clap::kParamIsStepped;
    CopyName(p->GetName(), info.name);
    info.min_value = p->GetMin();
    info.max_value = p->GetMax();
    info.default_value = p->GetDefault();
    return true;
  }
  info.param_id = kBypassId;
  info.flags = clap::kParamIsAutomatable | clap::kParamIsStepped | clap::kParamIsBypass;
  CopyName("Bypass", info.name);
  info.min_value = 0.0;
  info.max_value = 1.0;
  info.default_value = 0.0;
  return true;
}

bool ParameterValue(const IPlugAdapterCore& plug, clap::id paramId, double& value) {
  if (ParameterPosition(plug, paramId) < 0) return false;
  // The bypass's plain value is its normalised one.
  value = paramId == kBypassId ? plug.GetNormalized(IPlugAdapterCore::kBypassId)
                               : plug.GetParam(static_cast<int>(paramId))->Value();
  return true;
}

bool ValueToText(const IPlugAdapterCore& plug, clap::id paramId, double value, std::string& text) {
  if (std::isnan(value) || ParameterPosition(plug, paramId) < 0) return false;
  // Through the normalised value the VST3 build formats, so both show the same text.
  const std::uint32_t id = CoreId(paramId);
  return plug.NormalizedToText(id, plug.PlainToNormalized(id, value), text);
}

bool TextToValue(const IPlugAdapterCore& plug, clap::id paramId, const char* text, double& value) {
  if (text == nullptr || ParameterPosition(plug, paramId) < 0) return false;
  double normalized = 0.0;
  const std::uint32_t id = CoreId(paramId);
  if (!plug.TextToNormalized(id, text, normalized)) return false;
  value = plug.NormalizedToPlain(id, normalized);
  return true;
}

}  // namespace claphost
