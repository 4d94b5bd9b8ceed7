# The figures of a run of an example, one a line: "NAME VALUE ERROR UNIT" (ERROR the error the run
# states, 0 where it states none). Read by scripts/figures.sh from the run's folder:
#   awk -v kind=flame|counterflow -f scripts/example-figures.awk fort.88
#       the headline results of a steady run and its point count, from its grid error
#   awk -v kind=ignition -f scripts/example-figures.awk fort.87
#       delay: the time of the largest rise of the first point's temperature between two outputs
#       (ms; its error half the output interval there), T_end: the temperature at the last output
#   awk -v kind=wall -f scripts/example-figures.awk fort.86 fort.87 tavrun.out
#       the coverages of the last output (fort.86: time, two temperatures, the coverages in the
#       order of the surface species of the listing), x_H2 at the wall (fort.87) and the wall's
#       mass rates of H2 and H2O (RATL of the listing's last output)
#   awk -v kind=droplet -f scripts/example-figures.awk SUMMARY
#       K, the burning-rate constant of scripts/droplet-summary.awk's output (its three decimals)
function cell(line, k) { return substr(line, 17 * (k - 1) + 1, 17) + 0 }
function put(name, value, error, unit) { printf "%-8s %.9E %.3E %s\n", name, value, error, unit }
kind == "flame" || kind == "counterflow" {
  if ($1 == "points") points = $2
  if ($1 == "quantity") put($2, $4, ($5 < 0 ? -$5 : $5), $3)
  next
}
kind == "ignition" && FNR == 1 {
  n = int((length($0) + 16) / 17)
  for (k = 1; k <= n; k++) { name = substr($0, 17 * (k - 1) + 1, 17); gsub(/^ +| +$/, "", name); col[name] = k }
  next
}
kind == "ignition" {
  r = cell($0, col["r(m)"])
  if (FNR == 2 || r < last) {
    t = cell($0, col["Time (s)"])
    if (m == 0 || t != time[m]) m++
    time[m] = t; temp[m] = cell($0, col["T(K)"])
  }
  last = r
  next
}
kind == "wall" && FILENAME ~ /fort\.86$/ { for (k = 4; k <= NF; k++) cover[k - 3] = $k; ncover = NF - 3; next }
kind == "wall" && FILENAME ~ /fort\.87$/ && FNR == 1 {
  n = int((length($0) + 16) / 17)
  for (k = 1; k <= n; k++) { name = substr($0, 17 * (k - 1) + 1, 17); gsub(/^ +| +$/, "", name); col[name] = k }
  next
}
kind == "wall" && FILENAME ~ /fort\.87$/ {
  r = cell($0, col["r(m)"])
  if (FNR == 2 || r < last) xh2 = cell($0, col["x_H2"])
  last = r
  next
}
# The listing: the surface species' names ("PT(S)   : 0.217E-01 ...") and the rates of the last output.
kind == "wall" && /^  [A-Z0-9()]+ +: / { if (!named) for (k = 1; k < NF; k += 3) surface[++nsurf] = $k; next }
kind == "wall" && /RATL\(kg/ { named = nsurf > 0; inrate = 1; next }
kind == "wall" && /Energy flux/ { inrate = 0; next }
kind == "wall" && inrate && NF == 4 { rate[$1] = $4; next }
kind == "droplet" && /burning-rate constant K =/ { put("K", $5, 0, "mm2/s"); next }
END {
  if (kind == "flame" || kind == "counterflow") put("grid", points, 0, "points")
  if (kind == "ignition") {
    best = -1
    for (i = 1; i < m; i++) {
      if (time[i + 1] <= time[i]) continue
      rise = (temp[i + 1] - temp[i]) / (time[i + 1] - time[i])
      if (rise > best) { best = rise; at = 0.5 * (time[i] + time[i + 1]); half = 0.5 * (time[i + 1] - time[i]) }
    }
    put("delay", 1e3 * at, 1e3 * half, "ms")
    put("T_end", temp[m], 0, "K")
  }
  if (kind == "wall") {
    for (k = 1; k <= ncover && k <= nsurf; k++) put(surface[k], cover[k], 0, "")
    put("x_H2", xh2, 0, "")
    put("RATL_H2", rate["H2"], 0, "kg/(m2 s)")
    put("RATL_H2O", rate["H2O"], 0, "kg/(m2 s)")
  }
}
