#pragma once

// Marks a hot loop to be compiled twice, for AVX2 and for the baseline, with the loader picking
// the one the processor runs. The AVX2 copy needs no register copies between its scalar
// operations and handles four samples per vector operation. No fused multiply-add is formed in
// either (the build turns contraction off), so both give the same bits. ELF targets only:
// elsewhere there is one baseline copy.
#if defined(__x86_64__) && defined(__ELF__) && !defined(ORTEL_NO_TARGET_CLONES)
#define ORTEL_TARGET_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ORTEL_TARGET_CLONES
#endif
