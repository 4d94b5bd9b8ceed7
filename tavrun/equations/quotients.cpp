// Difference quotients of the residual side by side.
#include "equations/quotients.hpp"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <vector>

#include "blocks/blocks.hpp"
#include "blocks/blocks_residual.hpp"
#include "blocks/runclock.hpp"
#include "equations/point_workers.hpp"
#include "equations/tqrpde.hpp"
#include "integrators/exint_kernels.hpp"
#include "linalg/spread.hpp"

namespace tavrun {

// Inside a running part quotients_apart makes point_threads return 1, so a Jacobian is not split a
// second time there.
int quotient_parts(const int* ipar) { return residual_side_by_side(ipar) ? point_threads() : 1; }

void run_quotients(int parts, const std::function<bool(int)>& job) {
  static std::vector<ResidualOut> outs;
  static std::vector<RunClock> clocks;
  // Each part writes a temperature table of its own and reads those of the ordinary evaluations.
  static std::vector<const Btemp*> read;
  const auto count = static_cast<std::size_t>(parts);
  if (outs.size() < count) outs.resize(count);
  if (bwtemp.quotient.size() < count) bwtemp.quotient.resize(count);
  // Starting workers can resize bwtemp.table and so move its entries; the pointers in read are
  // therefore collected afterwards, afresh for each call.
  start_workers(parts);  // their tables in place before they are listed
  read.assign(1, &btemp);
  for (const Btemp& table : bwtemp.table) read.push_back(&table);
  clocks.assign(count, RunClock{});
  // Part 0 is the fallback: its blocks are kept when no job returns true.
  std::atomic<int> last{0};
  const auto start = std::chrono::steady_clock::now();
  run_on_workers(parts, [&](int part) {
    ResidualOut& own = outs[static_cast<std::size_t>(part)];
    own.mesh = mesh;
    own.parin = parin;
    tls_residual_out = &own;
    tls_run_clock = &clocks[static_cast<std::size_t>(part)];
    // The thread's ordinary table pointer is put back after the job, so that later evaluations on
    // this thread do not write into a quotient table.
    Btemp* const table = tls_point_table;
    tls_point_table = &bwtemp.quotient[static_cast<std::size_t>(part)];
    tls_read_tables = &read;
    quotients_apart = true;
    if (job(part)) last.store(part, std::memory_order_relaxed);
    quotients_apart = false;
    tls_read_tables = nullptr;
    tls_point_table = table;
    tls_run_clock = nullptr;
    tls_residual_out = nullptr;
  });
  const ResidualOut& kept = outs[static_cast<std::size_t>(last.load(std::memory_order_relaxed))];
  mesh = kept.mesh;
  parin = kept.parin;
  RunClock& clock = run_clock();
  // Evaluations add up over the parts, but time is taken once: four parts of 2 s side by side add
  // about 2 s, not 8.
  for (const RunClock& c : clocks) clock.jacobian_evaluations += c.jacobian_evaluations;
  // A further call while in_jacobian is still set adds its time and evaluations to the same
  // Jacobian.
  if (!clock.in_jacobian) ++clock.jacobians;
  clock.in_jacobian = true;
  clock.jacobian += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void spread_quotients() {
  pub::exint_spread = {&quotient_parts, &run_quotients};
  // The linear algebra gets run_for_work, which keeps small jobs on the calling thread.
  pub::linalg_spread = {&point_threads, &run_for_work};
}

}  // namespace tavrun
