// RF_AVX2_COPY: a second copy of a kernel for processors with AVX2, chosen when the program is
// loaded (no fused multiply-add, so the same values as the plain copy). Left out under the
// sanitizers: the copy's resolver runs before their run-time is set up.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define RF_NO_TARGET_CLONES
#endif
#endif
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && \
    !defined(RF_NO_TARGET_CLONES)
#define RF_AVX2_COPY __attribute__((target_clones("avx2", "default")))
// Copies for AVX-512 and AVX2 (wider vectors, the same values).
#define RF_AVX512_COPY __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define RF_AVX2_COPY
#define RF_AVX512_COPY
#endif
