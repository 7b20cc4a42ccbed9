#!/usr/bin/env bash
# Runs every benchmark program and prints each timing as a ratio to the raw
# baseline of the same run. A benchmark named X/ours pairs with X/raw.
set -euo pipefail
build="$1"; filter="${2:-}"
status=0
for program in "$build"/bench/bench_*; do
  [[ -x "$program" ]] || continue
  [[ -n "$filter" && "$program" != *"$filter"* ]] && continue
  out="$(mktemp)"
  "$program" --benchmark_format=json --benchmark_out="$out" --benchmark_out_format=json >/dev/null || status=1
  python3 - "$out" "$(basename "$program")" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
times = {b["name"]: b["cpu_time"] for b in data["benchmarks"] if b.get("run_type", "iteration") == "iteration"}
print(f"== {sys.argv[2]}")
for name, t in times.items():
    if "/raw" in name:
        continue
    base = name.replace("/ours", "/raw")
    extra = ""
    if base != name and base in times and times[base] > 0:
        extra = f"  ratio to raw: {t / times[base]:.2f}x"
    print(f"{name:60s} {t:14.1f} ns{extra}")
PY
  rm -f "$out"
done
exit $status
