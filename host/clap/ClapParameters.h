#pragma once

#include <cstdint>
#include <string>

#include "framework/IPlugVST3.h"
#include "host/clap/abi/ext.h"

// The plug-in's parameters as CLAP hosts see them: plain values in the parameters' own units,
// the plug-in's parameters in table order, then the bypass.
//
// The ids are what sessions store automation under, so they never change once released: the
// parameter's index in the table (0 to 16), and 1651532147 ('bpas') for the bypass; the same
// ids as the VST3 build's.
namespace claphost {

inline constexpr clap::id kBypassId = kBypassParamId;

// Parameters in host order: the plug-in's, then the bypass.
std::uint32_t ParameterCount(const IPlugVST3& plug);
// The position of the parameter with `paramId` in host order; -1 for an id that names none.
int ParameterPosition(const IPlugVST3& plug, clap::id paramId);
bool ParameterInfo(const IPlugVST3& plug, std::uint32_t position, clap::param_info& info);
bool ParameterValue(const IPlugVST3& plug, clap::id paramId, double& value);
// A stepped parameter's value as CLAP hosts mean it: truncated to the step below.
double SteppedValue(double value);
// The text of a plain value, as the editor shows it; NaN has none.
bool ValueToText(const IPlugVST3& plug, clap::id paramId, double value, std::string& text);
// Reads what ValueToText writes (and plain numbers), as a plain value: clamped into the range,
// a stepped one truncated.
bool TextToValue(const IPlugVST3& plug, clap::id paramId, const char* text, double& value);

}  // namespace claphost
