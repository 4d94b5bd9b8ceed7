// The work buffer of the BLAS library. OpenBLAS maps one buffer of 128 MiB (BUFFER_SIZE on
// x86_64) for the thread that first calls a level-3 routine of some size (a product beyond its
// small-matrix kernels), and when the address space has no room for it, it tries again without
// end; the reference BLAS keeps none. A program that runs under a limit of its address space
// counts the buffer in and has it mapped at once.
// The single-threaded OpenBLAS keeps its buffers in one table without a lock: two level-3 calls
// at the same moment on two threads may take the same buffer and return wrong products (or map a
// second buffer). Such calls take turns (BlasTurn).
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

// Whether the loaded library lets two threads call its level-3 routines at the same moment
// (false for the single-threaded OpenBLAS).
bool blas_reentrant();

// Held around a call of a level-3 routine that another thread may make at the same moment: the
// threads then call one after the other (a short wait, polling). Does nothing where the library
// is reentrant.
class BlasTurn {
 public:
  BlasTurn();
  ~BlasTurn();
  BlasTurn(const BlasTurn&) = delete;
  BlasTurn& operator=(const BlasTurn&) = delete;

 private:
  bool held_ = false;
};

}  // namespace pub
