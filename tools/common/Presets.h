#pragma once

#include <string>

#include "plugin/FactoryPresets.h"
#include "tools/common/CommandLine.h"

namespace toolcli {

// The factory preset of that name (case ignored); a usage error naming every preset otherwise.
inline const FactoryPreset& PresetNamed(const std::string& name) {
  if (const FactoryPreset* p = FindFactoryPreset(name)) return *p;
  std::string names;
  for (const FactoryPreset& p : kFactoryPresets)
    names += (names.empty() ? "\"" : ", \"") + std::string(p.name) + "\"";
  throw UsageError("unknown preset \"" + name + "\"; the presets are " + names);
}

}  // namespace toolcli
