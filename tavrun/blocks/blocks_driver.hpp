// Data blocks of the solver driver: the integrators' work space, the callback parameters and
// the algebraic subsystem of the consistent initial values. One instance each.
#pragma once

#include <array>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "blocks/blocks.hpp"

namespace tavrun {

// Words of IPAR, the integer callback parameters.
inline constexpr int kIparNpdei = 1;    // variables per gas point of the integrated system
inline constexpr int kIparNgrid = 2;    // gas grid points
inline constexpr int kIparNspec = 3;    // gas species
inline constexpr int kIparNeqg = 4;     // length of the gas block
inline constexpr int kIparNsi = 5;      // inner surface-species unknowns
inline constexpr int kIparNso = 6;      // outer surface-species unknowns
inline constexpr int kIparNeq = 7;      // length of the solution vector
inline constexpr int kIparNsr = 9;      // reduced coordinates
inline constexpr int kIparNeqp = 11;    // length of the droplet block
inline constexpr int kIparNgridp = 12;  // droplet grid points
inline constexpr int kIparNpdep = 13;   // variables per droplet point
inline constexpr int kIparNspecp = 14;  // droplet species
inline constexpr int kIparUpwind = 15;  // 1: convection terms upwind whatever Convect says (a
                                        // counterflow's upwind solve of its start values)

// Callback parameters: RPAR (multipliers of the sensitivity parameters) and IPAR.
struct Bparm {
  std::array<double, 1001> rpar{};
  std::array<int, 20> ipar{};
  int& ip(int word) { return ipar[static_cast<std::size_t>(word - 1)]; }
};

// Allocator of zeroed memory (calloc) whose elements are not written when a vector grows: a work
// space sized for the grid capacity costs only the pages the integrators touch. Vectors using it
// only grow, so every element not yet written is zero.
template <class T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <class U>
  ZeroedAllocator(const ZeroedAllocator<U>& /*other*/) noexcept {}
  T* allocate(std::size_t n) {
    void* p = std::calloc(n, sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t /*n*/) noexcept { std::free(p); }
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
  friend bool operator==(const ZeroedAllocator& /*a*/, const ZeroedAllocator& /*b*/) { return true; }
};

// Work space of the integrators and of the Newton solver, sized once for a run.
struct Bwork {
  std::vector<double, ZeroedAllocator<double>> rwork;
  std::vector<int, ZeroedAllocator<int>> iwork;
  int lrw() const { return static_cast<int>(rwork.size()); }
  int liw() const { return static_cast<int>(iwork.size()); }
};

// The algebraic rows (ialge) and unknowns (ialgv) of B*y' = f, ascending.
struct Balg {
  std::vector<int> ialge, ialgv;
};

extern Bparm bparm;
extern Bwork bwork;
extern Balg balg;
extern std::vector<double> bsalg;  // copy of the integration state for the algebraic residual

}  // namespace tavrun
