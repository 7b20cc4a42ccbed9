#!/usr/bin/env bash
# Runs every benchmark program and prints each timing as a ratio to the raw
# baseline of the same run. A benchmark named X/ours pairs with X/raw.
set -euo pipefail
build="$1"; filter="${2:-}"
status=0
cat <<'LEGEND'
Each line: a benchmark (ours), its measure and the cost ratio to its raw baseline of the same run.
  measure: time per iteration (ns, us or ms: lower is better), or items/s for a throughput
           benchmark (higher is better)
  cost ratio to raw: ours' cost over the raw baseline's (1.00x: as cheap as the raw code;
           2.00x: twice its cost; lower is better)
LEGEND
for program in "$build"/bench/bench_*; do
  [[ -x "$program" ]] || continue
  [[ -n "$filter" && "$program" != *"$filter"* ]] && continue
  out="$(mktemp)"
  "$program" --benchmark_format=json --benchmark_out="$out" --benchmark_out_format=json >/dev/null || status=1
  python3 - "$out" "$(basename "$program")" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
runs = {b["name"]: b for b in data["benchmarks"] if b.get("run_type", "iteration") == "iteration"}
print(f"== {sys.argv[2]}")
def measure(b):
    # Throughput benchmarks compare items per second; the rest compare time.
    if "items_per_second" in b:
        return b["items_per_second"], "items/s", True
    key = "real_time" if "real_time" in b["name"] else "cpu_time"
    return b[key], b.get("time_unit", "ns"), False
for name, b in runs.items():
    if "/raw" in name:
        continue
    value, unit, higher_is_better = measure(b)
    base = runs.get(name.replace("/ours", "/raw")) if "/ours" in name else None
    extra = ""
    if base is not None:
        base_value, _, _ = measure(base)
        if base_value > 0 and value > 0:
            ratio = base_value / value if higher_is_better else value / base_value
            extra = f"  cost ratio to raw: {ratio:.2f}x" + (f" ({value / base_value:.2f}x raw throughput)" if higher_is_better else "")
    print(f"{name:60s} {value:16.1f} {unit}{extra}")
PY
  rm -f "$out"
done
exit $status
