#!/usr/bin/env python3
"""Processor time of a flame run to its end time, for any build of the solver (also one without
the benchmarks' hook): runs TAVRUN on one thread pinned to CORE in FOLDER (from its fort.3.orig, a
run file that the preprocessor wrote) and reads the process's processor time from /proc when the
first row of the end time |TE| (of FOLDER/INP) stands in "fort.87", before the grid error of the
steady result. Prints it with the processor time of the whole run, the peak memory, S_L, T_max and
the points of the last output.

    python3 bench/cost_to_end.py TAVRUN FOLDER CORE
"""
import os
import resource
import shutil
import subprocess
import sys
import time


def main():
    prog, folder, core = sys.argv[1], sys.argv[2], sys.argv[3]
    os.chdir(folder)
    shutil.copy("fort.3.orig", "fort.3")
    for f in os.listdir("."):
        if f.startswith("fort.") and f not in ("fort.3", "fort.3.orig"):
            os.remove(f)
    te = None
    for line in open("INP"):
        if line.startswith("TE"):
            te = abs(float(line[2:].strip()))
    env = dict(os.environ, TAVRUN_THREADS="1")
    with open("tavrun.out", "w") as out:
        p = subprocess.Popen(["taskset", "-c", core, prog], stdout=out, env=env)
        tick = os.sysconf("SC_CLK_TCK")

        def cpu():  # taskset has become the solver in the same process
            f = open("/proc/%d/stat" % p.pid).read().rsplit(")", 1)[1].split()
            return (int(f[11]) + int(f[12])) / tick

        at_end, size = None, 0
        while p.poll() is None:
            time.sleep(0.01)
            if at_end is not None:
                continue
            try:
                s = os.path.getsize("fort.87")
            except OSError:
                continue
            if s == size:
                continue
            size = s
            with open("fort.87", "rb") as f:
                f.seek(max(0, s - 8000))
                tail = f.read().decode(errors="replace").splitlines()
            try:
                if len(tail) >= 2 and float(tail[-1][:17]) >= te * (1 - 1e-9):
                    at_end = cpu()
            except (ValueError, OSError):
                pass
    use = resource.getrusage(resource.RUSAGE_CHILDREN)
    rows = open("fort.87").readlines()
    names = [rows[0][i:i + 17].strip() for i in range(0, len(rows[0].rstrip("\n")), 17)]
    col = {n: i for i, n in enumerate(names)}
    step, last_r = [], -1e300
    for line in rows[1:]:
        v = [float(line[i:i + 17]) for i in range(0, len(line.rstrip("\n")) - 16, 17)]
        if v[col["r(m)"]] < last_r:
            step = []
        last_r = v[col["r(m)"]]
        step.append(v)
    sl = step[0][col["rho*v"]] / step[0][col["rho (kg/m3)"]]
    tmax = max(r[col["T(K)"]] for r in step)
    print("%s status %d cpu to the end time %.2f s, in all %.2f s, memory %.0f MB, S_L %.9f m/s, T_max %.6f K, "
          "%d points" % (folder, p.returncode, at_end if at_end is not None else -1, use.ru_utime + use.ru_stime,
                         use.ru_maxrss / 1024, sl, tmax, len(step)))


main()
