// The work buffer of the BLAS library. OpenBLAS maps one buffer of 128 MiB (BUFFER_SIZE on
// x86_64) for the thread that first calls a level-3 routine of some size (a product beyond its
// small-matrix kernels), and when the address space has no room for it, it tries again without
// end; the reference BLAS keeps none. A program that runs under a limit of its address space
// counts the buffer in and has it mapped at once.
#pragma once

namespace pub {

// Bytes of address space that the library's buffer still needs: kOpenblasBuffer while OpenBLAS
// has not mapped it for the calling thread, 0 once it has (take_blas_buffer) or for a library
// without one.
long long blas_buffer_bytes();

// Has the library map its buffer for the calling thread now: a product of order 160 on scratch
// matrices (a few milliseconds). Call it only with blas_buffer_bytes() of room.
void take_blas_buffer();

// The buffer of OpenBLAS, measured on its first level-3 call of order 128 or more (0.3.21).
inline constexpr long long kOpenblasBuffer = 128LL << 20;

}  // namespace pub
