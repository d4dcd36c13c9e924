/*
 * Chooses which set of codec loops the whole process uses, and lets tests switch it. Find maps a
 * path to its static table, or to null when the build or the processor lacks it. AvailableKernels
 * lists the accepted tables in portable, SSE2, AVX2 order. Choose takes the table named by
 * QUILLO_GSM_PATH if one matches, and otherwise the last one listed. ActiveKernels caches that
 * choice in an atomic pointer on first use.
 */
#include "audio/gsm/kernels.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace quillo::gsm {

#if defined(__x86_64__)
// kernels_x86.cpp
extern const Kernels kSse2Kernels;
extern const Kernels kAvx2Kernels;
#endif

namespace {

const Kernels kPortableKernels{KernelPath::kPortable,       "portable",
                               PortableAutoCorrelation,    PortableSegmentCoefficients,
                               PortableShortTermAnalysis,
                               PortableCrossCorrelations,  PortableWeightingFilter,
                               PortableLongTermSynthesis,
                               PortableLongTermAnalysis,   PortableShortTermSynthesis};

std::atomic<const Kernels*> g_active{nullptr};

const Kernels* Find(KernelPath path) {
  switch (path) {
    case KernelPath::kPortable: return &kPortableKernels;
#if defined(__x86_64__)
    case KernelPath::kSse2: return &kSse2Kernels;
    case KernelPath::kAvx2: return __builtin_cpu_supports("avx2") ? &kAvx2Kernels : nullptr;
#else
    default: return nullptr;
#endif
  }
  return nullptr;
}

const Kernels* Choose() {
  const Kernels* found[3];
  const int count = AvailableKernels(found);
  if (const char* forced = std::getenv("QUILLO_GSM_PATH")) {
    for (int i = 0; i < count; ++i) {
      if (std::strcmp(forced, found[i]->name) == 0) return found[i];
    }
  }
  // Portable is always found, so count is at least 1, and the last entry is the widest form this
  // processor runs.
  return found[count - 1];
}

}  // namespace

const Kernels& ActiveKernels() {
  const Kernels* kernels = g_active.load(std::memory_order_acquire);
  // Concurrent first calls may each run Choose. Every store is a pointer to a static table, so a
  // reader never sees a partial one.
  if (kernels == nullptr) {
    kernels = Choose();
    g_active.store(kernels, std::memory_order_release);
  }
  return *kernels;
}

bool UseKernels(KernelPath path) {
  const Kernels* kernels = Find(path);
  if (kernels == nullptr) return false;
  // This replaces any choice that ActiveKernels has already cached, and later calls return the new
  // table.
  g_active.store(kernels, std::memory_order_release);
  return true;
}

int AvailableKernels(const Kernels* out[3]) {
  int count = 0;
  for (const KernelPath path : {KernelPath::kPortable, KernelPath::kSse2, KernelPath::kAvx2}) {
    if (const Kernels* kernels = Find(path)) out[count++] = kernels;
  }
  return count;
}

}  // namespace quillo::gsm
