#pragma once

#include <atomic>
#include <string>
#include <vector>

// One plug-in parameter: its range, curve, display and the current real value.
// The value is atomic because the host's controller thread reads and sets it without the
// instance lock while the audio thread may be storing automation into it.
class IParam {
public:
  enum class Kind { None, Switch, Continuous };

  IParam() = default;
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  void InitSwitch(const char* name, bool defaultOn);  // range 0..1, step 1, texts "off"/"on"
  void InitContinuous(const char* name, double defaultVal, double minVal, double maxVal,
                      double step, const char* label);
  void SetShape(double shape);
  void SetDisplayText(int value, const char* text);

  // Real value in the parameter's unit, clamped into [min, max]; NaN keeps the current value.
  void Set(double v);
  double Value() const { return mValue.load(std::memory_order_relaxed); }

  // v = min + (max - min) * n^shape; switches snap to the nearest whole step; the result never
  // leaves the range. n is clamped into 0..1 first so that a stray host value cannot push a value
  // below the minimum; NaN keeps the current value.
  void SetNormalized(double n);
  double GetNormalized() const;
  double ToNormalized(double realValue) const;
  double FromNormalized(double n) const;

  std::string GetDisplayText() const;
  std::string GetDisplayTextFor(double realValue, bool withDisplayTexts = true) const;
  // Display text listed for a whole value, or null when there is none.
  const char* GetDisplayTextForValue(int value) const;
  const char* GetDisplayTextAtIndex(int i) const;
  // Reads a display text back as the whole value it names; false when no text matches.
  bool MapDisplayText(const char* text, double& value) const;
  int NDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }

  Kind GetKind() const { return mKind; }
  const char* GetName() const { return mName.c_str(); }
  const char* GetLabel() const { return mLabel.c_str(); }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  double GetDefault() const { return mDefault; }
  double GetStep() const { return mStep; }
  double GetShape() const { return mShape; }
  int GetPrecision() const { return mPrecision; }

  double Clamp(double v) const { return v < mMin ? mMin : (v > mMax ? mMax : v); }

private:
  struct DisplayText {
    int value;
    std::string text;
  };

  void Init(Kind kind, const char* name, double defaultVal, double minVal, double maxVal,
            double step, const char* label);

  Kind mKind = Kind::None;
  std::string mName;
  std::string mLabel;
  double mMin = 0.0;
  double mMax = 1.0;
  double mDefault = 0.0;
  double mStep = 1.0;
  double mShape = 1.0;
  int mPrecision = 0;
  std::vector<DisplayText> mDisplayTexts;
  std::atomic<double> mValue{0.0};
};
