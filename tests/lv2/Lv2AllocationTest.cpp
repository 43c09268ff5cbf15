// The module claims lv2:hardRTCapable: once instantiated and activated, no run call allocates
// or takes a lock, also when every port changes. This program replaces the global allocation
// functions and the C library's mutex lock and unlock (the module's calls resolve to this
// program's first), so it is a test program of its own.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <pthread.h>

#include <atomic>
#include <cmath>
#include <vector>

#include "host/lv2/Lv2Ports.h"
#include "tests/CountingAllocator.h"

namespace {
std::atomic<long> gLockCalls{0};
}  // namespace

// What lv2lint watches for in run(): every lock and unlock while counting, passed on to the C
// library. The sanitizers intercept these themselves.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The C library's own functions under their second names, which nothing here replaces.
extern "C" int ortel_libc_mutex_lock(pthread_mutex_t* mutex);
extern "C" int ortel_libc_mutex_unlock(pthread_mutex_t* mutex);
// Their version is the architecture's first glibc.
#if defined(__aarch64__)
#define ORTEL_GLIBC_FIRST "GLIBC_2.17"
#else
#define ORTEL_GLIBC_FIRST "GLIBC_2.2.5"
#endif
__asm__(".symver ortel_libc_mutex_lock,__pthread_mutex_lock@" ORTEL_GLIBC_FIRST);
__asm__(".symver ortel_libc_mutex_unlock,__pthread_mutex_unlock@" ORTEL_GLIBC_FIRST);

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept {
  if (gCounting.load(std::memory_order_relaxed)) gLockCalls.fetch_add(1);
  return ortel_libc_mutex_lock(mutex);
}

extern "C" int pthread_mutex_unlock(pthread_mutex_t* mutex) noexcept {
  if (gCounting.load(std::memory_order_relaxed)) gLockCalls.fetch_add(1);
  return ortel_libc_mutex_unlock(mutex);
}
#endif

namespace {

TEST(Lv2Realtime, NoRunAllocatesOrLocksAfterActivationWhateverThePortsCarry) {
  if (kUnderSanitizer) GTEST_SKIP() << "not in sanitizer builds";
  LilvWorld* world = lilv_world_new();
  lilv_world_load_all(world);
  LilvNode* uri = lilv_new_uri(world, lv2host::kPluginUri.c_str());
  const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
  lilv_node_free(uri);
  ASSERT_NE(plugin, nullptr) << "the LV2 bundle is not on LV2_PATH";
  LilvNode* hardRt = lilv_new_uri(world, "http://lv2plug.in/ns/lv2core#hardRTCapable");
  LilvNodes* optional = lilv_plugin_get_optional_features(plugin);
  EXPECT_TRUE(lilv_nodes_contains(optional, hardRt));
  lilv_nodes_free(optional);
  lilv_node_free(hardRt);

  LilvInstance* instance = lilv_plugin_instantiate(plugin, 48000.0, nullptr);
  ASSERT_NE(instance, nullptr);
  std::vector<float> controls(lv2host::kPortCount, 0.0f);
  lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, controls.data());
  constexpr int kFrames = 2048;  // longer than one of the module's pieces would not matter
  std::vector<float> audio[4];
  for (int c = 0; c < 4; ++c) {
    audio[c].assign(kFrames, 0.0f);
    for (int i = 0; i < kFrames; ++i)
      audio[c][static_cast<size_t>(i)] = 0.9f * ((i % 50) / 25.0f - 1.0f);
  }
  for (uint32_t p = 0; p < lv2host::kPortCount; ++p) {
    if (p < 4)
      lilv_instance_connect_port(instance, p, audio[p].data());
    else
      lilv_instance_connect_port(instance, p, &controls[p]);
  }
  lilv_instance_activate(instance);

  gCounting = true;
  const long before = gAllocations.load();
  const long locksBefore = gLockCalls.load();
  for (int round = 0; round < 4; ++round) {
    // Every parameter moves, switches flip, the bypass toggles, and one port carries NaN.
    for (int i = 0; i < ParamCount; ++i) {
      const ParameterDefinition& d = kParameterTable[static_cast<size_t>(i)];
      const double t = ((round + i) % 4) / 3.0;
      controls[lv2host::PortForParam(i)] =
          static_cast<float>(d.minValue + t * (d.maxValue - d.minValue));
    }
    controls[lv2host::kPortEnabled] = round % 2 ? 0.0f : 1.0f;
    controls[lv2host::PortForParam(ParamDryWet)] = round == 2 ? NAN : 0.5f;
    lilv_instance_run(instance, kFrames);
    lilv_instance_run(instance, 1);
  }
  const long made = gAllocations.load() - before;
  const long locked = gLockCalls.load() - locksBefore;
  gCounting = false;
  EXPECT_EQ(made, 0);
  EXPECT_EQ(locked, 0);

  // The counters do see allocations, and the module's locks (a second activation replaces the
  // instance under the process-wide creation lock): a check on the check.
  gCounting = true;
  delete new std::vector<int>(3);
  lilv_instance_deactivate(instance);
  lilv_instance_activate(instance);
  gCounting = false;
  EXPECT_GT(gAllocations.load() - before, made);
  EXPECT_GT(gLockCalls.load() - locksBefore, locked);

  lilv_instance_deactivate(instance);
  lilv_instance_free(instance);
  lilv_world_free(world);
}

}  // namespace
