#include "framework/IParam.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

constexpr double kSnapUlps = 4.0;

// Decimals shown for a step: multiply it by ten until it is whole, at most six times.
int PrecisionForStep(double step) {
  int precision = 0;
  while (precision < 6 && std::floor(step) != step) {
    step *= 10.0;
    ++precision;
  }
  return precision;
}

// Hosts that keep normalised values as 32-bit floats hand back a whole number a few float ulps
// off (2 comes back as 1.99999997); such a value counts as that whole number, so truncation
// does not show the one below.
double SnapToWhole(double v) {
  const double nearest = std::round(v);
  // A float's ulp at the whole number (24-bit significand), at least the one at 1.
  const double ulp = std::ldexp(1.0, std::ilogb(std::max(1.0, std::fabs(nearest))) - 23);
  return std::fabs(v - nearest) <= kSnapUlps * ulp ? nearest : v;
}

}  // namespace

void IParam::Init(Kind kind, const char* name, double defaultVal, double minVal, double maxVal,
                  double step, const char* label) {
  mKind = kind;
  mName = name ? name : "";
  mLabel = label ? label : "";
  mMin = minVal;
  mMax = maxVal;
  mStep = step;
  mShape = 1.0;
  mPrecision = PrecisionForStep(step);
  mDisplayTexts.clear();
  mDefault = Clamp(defaultVal);
  mValue.store(mDefault, std::memory_order_relaxed);
}

void IParam::InitSwitch(const char* name, bool defaultOn) {
  Init(Kind::Switch, name, defaultOn ? 1.0 : 0.0, 0.0, 1.0, 1.0, "");
  SetDisplayText(0, "off");
  SetDisplayText(1, "on");
}

void IParam::InitContinuous(const char* name, double defaultVal, double minVal, double maxVal,
                            double step, const char* label) {
  Init(Kind::Continuous, name, defaultVal, minVal, maxVal, step, label);
}

void IParam::SetShape(double shape) {
  if (shape > 0.0) mShape = shape;
}

void IParam::SetDisplayText(int value, const char* text) {
  for (DisplayText& entry : mDisplayTexts) {
    if (entry.value == value) {
      entry.text = text ? text : "";
      return;
    }
  }
  mDisplayTexts.push_back({value, text ? text : ""});
}

void IParam::Set(double v) {
  if (std::isnan(v)) return;
  mValue.store(Clamp(v), std::memory_order_relaxed);
}

void IParam::SetNormalized(double n) {
  if (std::isnan(n)) return;
  Set(FromNormalized(n));
}

double IParam::GetNormalized() const {
  return ToNormalized(Value());
}

double IParam::ToNormalized(double realValue) const {
  if (std::isnan(realValue)) realValue = Value();
  return std::pow((Clamp(realValue) - mMin) / (mMax - mMin), 1.0 / mShape);
}

double IParam::FromNormalized(double n) const {
  if (std::isnan(n)) return Value();
  n = n < 0.0 ? 0.0 : (n > 1.0 ? 1.0 : n);
  double v = mMin + (mMax - mMin) * std::pow(n, mShape);
  if (mKind == Kind::Switch) v = std::floor(0.5 + v / mStep) * mStep;
  return v > mMax ? mMax : v;
}

const char* IParam::GetDisplayTextForValue(int value) const {
  for (const DisplayText& entry : mDisplayTexts)
    if (entry.value == value) return entry.text.c_str();
  return nullptr;
}

const char* IParam::GetDisplayTextAtIndex(int i) const {
  if (i < 0 || i >= NDisplayTexts()) return nullptr;
  return mDisplayTexts[static_cast<size_t>(i)].text.c_str();
}

bool IParam::MapDisplayText(const char* text, double& value) const {
  if (!text || !*text) return false;
  for (const DisplayText& entry : mDisplayTexts) {
    if (entry.text == text) {
      value = entry.value;
      return true;
    }
  }
  return false;
}

std::string IParam::GetDisplayText() const {
  return GetDisplayTextFor(Value());
}

std::string IParam::GetDisplayTextFor(double realValue, bool withDisplayTexts) const {
  const double whole = std::trunc(SnapToWhole(realValue));
  const bool fitsInt = whole >= static_cast<double>(std::numeric_limits<int>::min()) &&
                       whole <= static_cast<double>(std::numeric_limits<int>::max());
  if (withDisplayTexts && fitsInt) {
    const char* text = GetDisplayTextForValue(static_cast<int>(whole));
    if (text && *text) return text;
  }
  char buffer[64];
  if (mPrecision == 0 && fitsInt)
    std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(whole));
  else
    std::snprintf(buffer, sizeof buffer, "%.*f", mPrecision, realValue);
  // A value that rounds to zero shows no sign: "-0.0" reads as a value below zero.
  if (buffer[0] == '-' && std::strspn(buffer + 1, "0.") == std::strlen(buffer + 1))
    return buffer + 1;
  return buffer;
}
