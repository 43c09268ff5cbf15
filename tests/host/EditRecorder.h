#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/client/Vst3Client.h"

// What a VST3 host sees of edits made in the editor: its component handler, recording each
// call as "begin i", "perform i" or "end i" and the last value performed for each id.
class EditRecorder : public vst3client::HostObject<vst3::IComponentHandler> {
public:
  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) noexcept override {
    return QueryOwn(iid, obj);
  }
  vst3::tresult beginEdit(vst3::ParamID id) noexcept override {
    const vst3::tresult r = Add("begin " + std::to_string(id));
    if (onEdit) onEdit("begin");
    return r;
  }
  vst3::tresult performEdit(vst3::ParamID id, vst3::ParamValue v) noexcept override {
    last[id] = v;
    const vst3::tresult r = Add("perform " + std::to_string(id));
    if (onEdit) onEdit("perform");
    return r;
  }
  vst3::tresult endEdit(vst3::ParamID id) noexcept override {
    return Add("end " + std::to_string(id));
  }
  vst3::tresult restartComponent(vst3::int32) noexcept override { return vst3::kResultOk; }

  // The edits as gestures: "begin i", "perform i" once for any number, "end i".
  std::vector<std::string> Gestures() {
    std::vector<std::string> out;
    for (const std::string& e : events)
      if (out.empty() || e != out.back()) out.push_back(e);
    events.clear();
    return out;
  }

  std::vector<std::string> events;
  std::map<vst3::ParamID, double> last;
  std::function<void(const std::string&)> onEdit;  // the host's answer, inside the call

private:
  vst3::tresult Add(std::string e) {
    events.push_back(std::move(e));
    return vst3::kResultOk;
  }
};
