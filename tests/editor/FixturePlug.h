#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "framework/IPlugBase.h"

// What the host adapter would see: begin/perform/end and context-menu requests, in order.
class HostRecorder : public IHostCallbacks {
public:
  void BeginEdit(int idx) override { Add("begin " + std::to_string(idx)); }
  void PerformEdit(int idx, double normalized) override {
    Add("perform " + std::to_string(idx));
    std::lock_guard<std::mutex> lock(mutex);
    performed.push_back(normalized);
  }
  void EndEdit(int idx) override { Add("end " + std::to_string(idx)); }
  bool PopupContextMenu(int idx, int x, int y) override {
    Add("menu " + std::to_string(idx) + " " + std::to_string(x) + " " + std::to_string(y));
    return offersMenu;
  }

  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> out;
    out.swap(events);
    performed.clear();
    return out;
  }

  std::mutex mutex;
  std::vector<std::string> events;
  std::vector<double> performed;
  bool offersMenu = true;

private:
  void Add(std::string e) {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back(std::move(e));
  }
};

// A small plug-in with one parameter of each kind the editor shows.
class FixturePlug : public IPlugBase {
public:
  enum { ParamSwitch, ParamTime, ParamLevel, ParamCount, ParamMix, NParamsTotal };

  FixturePlug()
      : IPlugBase(IPlugConfig{NParamsTotal, 1, "2-2", 0, "Fixture", "Fixture", "Tests", 0x10000,
                              0x46697874, 0x54657374}) {
    DefineSwitchParameter("Switch", false);
    DefineContinuousParameter("Time", 10.0, 1.0, 100.0, 0.1, "ms");
    SetParameterShape(2.0);
    DefineContinuousParameter("Level", 0.0, -40.0, 0.0, 0.1, "dB");
    SetParameterShape(2.0);
    DefineContinuousParameter("Count", 2.0, 1.0, 100.0, 1.0, "-");
    SetParameterShape(2.0);
    DefineContinuousParameter("Mix", 1.0, 0.0, 1.0, 0.01, "-");
  }

  void OnParameterChange(int idx) override {
    std::lock_guard<std::mutex> lock(mutex);
    changes.push_back(idx);
  }

  std::vector<int> TakeChanges() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<int> out;
    out.swap(changes);
    return out;
  }

  std::mutex mutex;
  std::vector<int> changes;
};
