#pragma once

#include <cstring>

#include "host/clap/abi/ext.h"

namespace claphost {

// A name into one of CLAP's fixed-size fields (parameter and port information), cut to fit and
// always terminated.
inline void CopyName(const char* from, char (&to)[clap::kNameSize]) {
  std::strncpy(to, from, sizeof to - 1);
  to[sizeof to - 1] = '\0';
}

}  // namespace claphost
