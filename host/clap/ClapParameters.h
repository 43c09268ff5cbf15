#pragma once

#include <cstdint>
#include <string>

#include "framework/IPlugAdapterCore.h"
#include "host/clap/abi/ext.h"

// The plug-in's parameters as CLAP hosts see them: plain values in the parameters' own units,
// the plug-in's parameters in table order, then the bypass.
//
// The ids are what sessions store automation under, so they never change once released: the
// parameter's index in the table (0 to 16), and 1651532147 ('bpas') for the bypass; the same
// ids as the VST3 build's.
namespace claphost {

inline constexpr clap::id kBypassId = 1651532147;  // 'bpas'

// Parameters in host order: the plug-in's, then the bypass.
std::uint32_t ParameterCount(const IPlugAdapterCore& plug);
// The position of the parameter with `paramId` in host order; -1 for an id that names none.
int ParameterPosition(const IPlugAdapterCore& plug, clap::id paramId);
bool ParameterInfo(const IPlugAdapterCore& plug, std::uint32_t position, clap::param_info& info);
bool ParameterValue(const IPlugAdapterCore& plug, clap::id paramId, double& value);
// A stepped parameter's value as CLAP hosts mean it: truncated to the step below.
double SteppedValue(double value);
// The text of a plain value, as the editor shows it; NaN has none.
bool ValueToText(const IPlugAdapterCore& plug, clap::id paramId, double value, std::string& text);
// Reads what ValueToText writes (and plain numbers), as a plain value: clamped into the range,
// a stepped one truncated.
bool TextToValue(const IPlugAdapterCore& plug, clap::id paramId, const char* text, double& value);

}  // namespace claphost
