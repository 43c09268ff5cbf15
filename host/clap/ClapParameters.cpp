#include "host/clap/ClapParameters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

double SteppedValue(double value) {
  // A cast, as CLAP defines stepped values: 0.999 is still the step below.
  return std::isnan(value) ? value : std::trunc(value);
}

bool ValueToText(const IPlugAdapterCore& plug, clap::id paramId, double value, std::string& text) {
  if (std::isnan(value) || ParameterPosition(plug, paramId) < 0) return false;
  const IParam* p = paramId == kBypassId ? nullptr : plug.GetParam(static_cast<int>(paramId));
  if (p == nullptr) return plug.NormalizedToText(CoreId(paramId), SteppedValue(value), text);
  // The plain value itself: a round trip through the normalised one can move it across a
  // rounding boundary of the last digit shown.
  double v = std::clamp(value, p->GetMin(), p->GetMax());
  if (p->GetKind() == IParam::Kind::Switch) v = SteppedValue(v);
  text = p->GetDisplayTextFor(v);
  return true;
}

bool TextToValue(const IPlugAdapterCore& plug, clap::id paramId, const char* text, double& value) {
  if (text == nullptr || ParameterPosition(plug, paramId) < 0) return false;
  const IParam* p = paramId == kBypassId ? nullptr : plug.GetParam(static_cast<int>(paramId));
  if (p == nullptr) {
    double normalized = 0.0;
    const std::uint32_t id = CoreId(paramId);
    if (!plug.TextToNormalized(id, text, normalized)) return false;
    value = plug.NormalizedToPlain(id, normalized);
    return true;
  }
  // The number typed, not a round trip through the normalised value; a switch's words too.
  double v = 0.0;
  if (!p->MapDisplayText(text, v)) {
    char* end = nullptr;
    v = std::strtod(text, &end);
    if (end == text || std::isnan(v)) return false;
  }
  v = std::clamp(v, p->GetMin(), p->GetMax());
  value = p->GetKind() == IParam::Kind::Switch ? SteppedValue(v) : v;
  return true;
}

}  // namespace claphost
