// Cost of writing 1PE16.8 fields through the record layer, relative to snprintf("%16.8E")
// measured in the same run on the same values.
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "recio/recio.hpp"

namespace {

// Times each way of formatting one vector of random doubles and prints the result as a multiple of
// an snprintf run over the same values. Every variant is a lambda that the timer runs once, and
// all of them add their text lengths to one shared counter. The G14.6 time is divided by the
// %14.4f reference, as it has none of its own.
template <class F>
double seconds(F&& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
  const int n = 1000000;
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> d(-1e5, 1e5);
  std::vector<double> v(n);
  for (double& x : v) x = d(rng);

  // Printing this sum makes the lengths count as used, so the optimizer cannot drop the loops. The
  // first reference alone adds 16 x 1,000,000.
  std::size_t sink = 0;
  double t_ref = seconds([&] {
    char buf[32];
    for (double x : v) sink += static_cast<std::size_t>(std::snprintf(buf, sizeof buf, "%16.8E", x));
  });
  double t_one = seconds([&] {
    for (double x : v) sink += recio::format_records("(1PE16.8)", recio::OutList(x))[0].size();
  });
  double t_rec = seconds([&] {
    // Each step passes v[i] to v[i+4], so n must stay a multiple of 5 or the last span would run
    // past the vector.
    for (int i = 0; i < n; i += 5)
      sink += recio::format_records("(5(1PE16.8))", recio::OutList(std::span<const double>(&v[i], 5)))[0].size();
  });
  std::printf("one million 1PE16.8 fields (checksum %zu)\n", sink);
  std::printf("  snprintf(\"%%16.8E\")          %8.3f s   1.00\n", t_ref);
  std::printf("  one field per write          %8.3f s   %.2f\n", t_one, t_one / t_ref);
  std::printf("  five fields per record       %8.3f s   %.2f\n", t_rec, t_rec / t_ref);

  // fixed-point and general fields, five per record
  double t_fref = seconds([&] {
    char buf[32];
    for (double x : v) sink += static_cast<std::size_t>(std::snprintf(buf, sizeof buf, "%14.4f", x));
  });
  double t_f = seconds([&] {
    for (int i = 0; i < n; i += 5)
      sink += recio::format_records("(5F14.4)", recio::OutList(std::span<const double>(&v[i], 5)))[0].size();
  });
  double t_g = seconds([&] {
    for (int i = 0; i < n; i += 5)
      sink += recio::format_records("(5G14.6)", recio::OutList(std::span<const double>(&v[i], 5)))[0].size();
  });
  // The counter is not reset, so this checksum still contains the first table's lengths.
  std::printf("one million F14.4 and G14.6 fields (checksum %zu)\n", sink);
  std::printf("  snprintf(\"%%14.4f\")          %8.3f s   1.00\n", t_fref);
  std::printf("  F14.4, five per record       %8.3f s   %.2f\n", t_f, t_f / t_fref);
  std::printf("  G14.6, five per record       %8.3f s   %.2f\n", t_g, t_g / t_fref);
  return 0;
}
