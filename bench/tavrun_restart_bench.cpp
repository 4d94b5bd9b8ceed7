// A restart from the last of many profile blocks: the ignition example with `Store 1` (a block per
// output) and 250, 1,000, 2,000 and 4,000 outputs, restarted from its run file and result table,
// against reading that run file once through the record layer in this process (open, every record,
// close): the reference of the ratio `/ read`, measured in the same run. For comparison: the read
// through the record layer in a process of its own (this program started again with --read-once
// FILE: its start included, as the restart's is), a plain read of the file's bytes, reading the
// run file and the result table (the restart reads both), and the restart of a run of 2 outputs
// (`start s`: the fixed part of a restart, the process, its input and one block), so that
// `blocks / read`, the restart less that fixed part (restarted beside it in each round) against
// the reference, is the time the blocks cost against reading the file once, and `/ start+read`
// the restart against that fixed part and the reference together: a restart that reads the file
// once and does nothing else.
// The restart finds the last block, checks the blocks' time order and keeps the steps of
// "fort.87" before it: its time should grow with the file's size, not with its square. With
// --compare another build's solver restarts from the same files.
//
// Figures are medians of processor times (user and system) over the rounds (default 3), each
// after a warm-up; every run is pinned to the first processor the benchmark may use.
//
//   bench_tavrun_restart_bench [--rounds N] [--compare BUILD] [--blocks N,N,...]
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "recio/recio.hpp"
#include "support.hpp"

namespace fs = std::filesystem;

namespace {

int first_cpu = 0;

// Processor time of a finished child, and whether it ended normally.
struct Run {
  double cpu = 0.0;
  bool normal = false;
};

// Runs `program` in `dir`, pinned to one processor, on one thread.
Run run(const std::string& program, const fs::path& dir) {
  const pid_t pid = fork();
  if (pid == 0) {
    bench::exec_solver_in(program, dir, first_cpu);
  }
  int status = 0;
  rusage use{};
  wait4(pid, &status, 0, &use);
  Run r;
  r.cpu = bench::child_seconds(use);
  r.normal = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

// The stored run of `outputs` outputs: its folder, with the run file and result table it left
// kept as fort.3.stored and fort.87.stored. False when a program failed.
bool stored_run(const fs::path& example, const fs::path& dir, int outputs, const std::string& build, Run& run_made) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* n : {"MEC", "MOLNEW", "THERMO"}) fs::copy_file(example / n, dir / n);
  std::string inp = bench::slurp(example / "INP");
  inp = std::regex_replace(inp, std::regex("\nPCon    1 "), "\nPCon    1 Store   1 ");
  const std::string nt = std::to_string(outputs) + ".";  // columns 6-15, right-aligned
  inp = std::regex_replace(inp, std::regex("\nNT +[^\n]*"), "\nNT   " + std::string(10 - nt.size(), ' ') + nt);
  std::ofstream(dir / "INP") << inp;
  const std::string prep = "cd '" + dir.string() + "' && '" + build + "/tavinp/tavinp' > tavinp.out";
  if (std::system(prep.c_str()) != 0) return false;
  run_made = run(build + "/tavrun/tavrun", dir);
  if (!run_made.normal) return false;
  for (const char* n : {"fort.3", "fort.87"})
    fs::copy_file(dir / n, dir / (std::string(n) + ".stored"), fs::copy_options::overwrite_existing);
  return true;
}

// The restart from the stored files with `program`.
Run restart(const std::string& program, const fs::path& dir) {
  for (const char* n : {"fort.3", "fort.87"})
    fs::copy_file(dir / (std::string(n) + ".stored"), dir / n, fs::copy_options::overwrite_existing);
  return run(program, dir);
}

// Processor time of a plain read of the file's bytes into memory (no records).
double read_plain(const fs::path& file) {
  const double t0 = bench::cpu_seconds();
  const std::string text = bench::slurp(file);
  const double t = bench::cpu_seconds() - t0;
  return text.empty() ? NAN : t;
}

// Processor time of a process of its own (this program, started again) that reads the file once
// through the record layer: its start, its loader and its fresh memory included.
double read_in_own_process(const char* self, const fs::path& file) {
  const pid_t pid = fork();
  if (pid == 0) {
    execl(self, self, "--read-once", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage use{};
  wait4(pid, &status, 0, &use);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? bench::child_seconds(use) : NAN;
}

// Processor time of reading a stored file once: open, every record, close.
double read_once(const fs::path& file) {
  constexpr int kUnit = 40;
  const double t0 = bench::cpu_seconds();
  recio::open(kUnit, file.string(), recio::OpenStatus::Old);
  std::string rec;
  long n = 0;
  while (recio::read_record(kUnit, rec) == recio::kOk) ++n;
  recio::close(kUnit);
  const double t = bench::cpu_seconds() - t0;
  return n > 0 ? t : NAN;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--read-once") == 0) return std::isnan(read_once(argv[2])) ? 1 : 0;
  int rounds = 3;
  std::string compare;
  std::vector<int> counts = {250, 1000, 2000, 4000};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--compare") == 0 && i + 1 < argc) {
      compare = fs::absolute(argv[++i]).string();
    } else if (std::strcmp(argv[i], "--blocks") == 0 && i + 1 < argc) {
      counts.clear();
      for (const char* p = argv[++i]; *p != '\0';) {
        counts.push_back(std::max(2, std::atoi(p)));
        const char* comma = std::strchr(p, ',');
        if (comma == nullptr) break;
        p = comma + 1;
      }
    } else {
      std::fprintf(stderr, "usage: %s [--rounds N] [--compare BUILD] [--blocks N,N,...]\n", argv[0]);
      return 2;
    }
  }
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  first_cpu = bench::first_allowed_cpu();
  bench::pin_to(first_cpu);

  const std::string build = RF_BIN_DIR;
  const fs::path example = fs::path(RF_SOURCE_DIR) / "examples" / "h2-air-ignition";
  const auto folder = [](int outputs) {
    return fs::temp_directory_path() / ("restartbench." + std::to_string(getpid()) + "." + std::to_string(outputs));
  };

  // The fixed part of a restart: from a run of 2 outputs (3 blocks), as small as a stored run is.
  // It is measured again beside each restart of many blocks (the load of the machine changes), and
  // `blocks / read` is the median of the differences over the rounds.
  const fs::path small = folder(2);
  double start_s = NAN, start_theirs = NAN;
  {
    Run made;
    if (stored_run(example, small, 2, build, made)) {
      restart(build + "/tavrun/tavrun", small);
      std::vector<double> ours, theirs;
      for (int k = 0; k < rounds; ++k) {
        ours.push_back(restart(build + "/tavrun/tavrun", small).cpu);
        if (!compare.empty()) theirs.push_back(restart(compare + "/tavrun/tavrun", small).cpu);
      }
      start_s = bench::median(ours);
      if (!compare.empty()) start_theirs = bench::median(theirs);
    }
  }
  std::printf("restart of a run of 2 outputs (start s): %.3f s%s\n", start_s,
              compare.empty() ? "" : recio::fmt("(', compared',F7.3,' s')", start_theirs).c_str());
  std::printf("%8s %6s %6s %8s %8s %8s %8s %8s %9s %8s %8s %8s %8s %8s%s\n", "outputs", "blocks", "MB", "stored s", "read s",
              "both s", "plain s", "process", "restart s", "/ read", "/process", "/ start+", "blocks /", "per block",
              compare.empty() ? "" : "  compared  / read  blocks /");
  std::printf("%8s %6s %6s %8s %8s %8s %8s %8s %9s %8s %8s %8s %8s %8s%s\n", "", "", "", "", "(ref.)", "", "", "s", "", "", "",
              "read", "read", "us", compare.empty() ? "" : "         s            read");
  std::fflush(stdout);
  for (int outputs : counts) {
    const fs::path dir = folder(outputs);
    Run made;
    if (!stored_run(example, dir, outputs, build, made)) {
      std::printf("%8d the stored run failed (%s)\n", outputs, dir.c_str());
      continue;
    }
    const double mb = static_cast<double>(fs::file_size(dir / "fort.3.stored")) / 1.0e6;
    std::string text = bench::slurp(dir / "fort.3.stored");
    long blocks = 0;
    for (std::size_t at = 0; (at = text.find("\n>DATA", at)) != std::string::npos; ++at) ++blocks;
    read_once(dir / "fort.3.stored");
    restart(build + "/tavrun/tavrun", dir);
    std::vector<double> reads, boths, plains, own, ours, theirs, our_blocks, their_blocks, smalls;
    bool normal = true;
    for (int k = 0; k < rounds; ++k) {
      reads.push_back(read_once(dir / "fort.3.stored"));
      boths.push_back(reads.back() + read_once(dir / "fort.87.stored"));
      plains.push_back(read_plain(dir / "fort.3.stored"));
      own.push_back(read_in_own_process(self.c_str(), dir / "fort.3.stored"));
      const Run r = restart(build + "/tavrun/tavrun", dir);
      normal = normal && r.normal;
      ours.push_back(r.cpu);
      smalls.push_back(restart(build + "/tavrun/tavrun", small).cpu);
      our_blocks.push_back(r.cpu - smalls.back());
      if (!compare.empty()) {
        const Run c = restart(compare + "/tavrun/tavrun", dir);
        normal = normal && c.normal;
        theirs.push_back(c.cpu);
        their_blocks.push_back(c.cpu - restart(compare + "/tavrun/tavrun", small).cpu);
      }
    }
    const double read = bench::median(reads), ours_s = bench::median(ours), own_s = bench::median(own);
    std::printf("%8d %6ld %6.2f %8.3f %8.4f %8.4f %8.4f %8.4f %9.4f %8.2f %8.2f %8.2f %8.2f %8.1f", outputs, blocks, mb,
                made.cpu, read, bench::median(boths), bench::median(plains), own_s, ours_s, ours_s / read, ours_s / own_s,
                ours_s / (bench::median(smalls) + read), bench::median(our_blocks) / read,
                1.0e6 * ours_s / static_cast<double>(std::max(blocks, 1L)));
    if (!compare.empty()) {
      const double t = bench::median(theirs);
      std::printf("  %8.4f %6.2f %8.2f", t, t / read, bench::median(their_blocks) / read);
    }
    std::printf("%s\n", normal ? "" : "  (a restart did not end normally)");
    std::fflush(stdout);
    fs::remove_all(dir);
  }
  fs::remove_all(small);
  return 0;
}
