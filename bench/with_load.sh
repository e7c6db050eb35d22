#!/usr/bin/env bash
# Runs a command and then prints the machine's state while it ran: the load average at its start
# and end, and the share of CPU time stolen by the host (the steal column of /proc/stat) and spent
# busy by everything, over all cores and over the cores of CORES (a taskset list such as 2,4-6)
# when it is set. On a shared virtual machine a figure means little without them.
# Usage: [CORES=list] bench/with_load.sh command [arguments]
set -euo pipefail
cores=()
if [ -n "${CORES:-}" ]; then
  IFS=, read -ra parts <<<"$CORES"
  for p in "${parts[@]}"; do
    if [[ $p == *-* ]]; then
      for ((c = ${p%-*}; c <= ${p#*-}; ++c)); do cores+=("cpu$c"); done
    else
      cores+=("cpu$p")
    fi
  done
fi
snapshot() { grep '^cpu' /proc/stat; }
before=$(snapshot)
load0=$(cut -d' ' -f1 /proc/loadavg)
start=$(date +%T)
status=0
"$@" || status=$?
after=$(snapshot)
load1=$(cut -d' ' -f1 /proc/loadavg)
# Fields after the name: user nice system idle iowait irq softirq steal.
share() { # names... : "steal % busy %" summed over the named lines
  awk -v names="$*" 'BEGIN { n = split(names, w, " "); for (i = 1; i <= n; ++i) want[w[i]] = 1 }
    want[$1] { t = 0; for (i = 2; i <= 9; ++i) t += $i; k = FILENAME == ARGV[1] ? -1 : 1
      total += k * t; steal += k * $9; idle += k * ($5 + $6) }
    END { if (total <= 0) { print "n/a"; exit }
      printf "steal %.1f %%, busy %.1f %%", 100 * steal / total, 100 * (total - idle - steal) / total }' \
    <(echo "$before") <(echo "$after")
}
line="[$start-$(date +%T)] load $load0-$load1; all cores: $(share cpu)"
[ ${#cores[@]} -gt 0 ] && line+="; cores $CORES: $(share "${cores[@]}")"
echo "$line"
exit $status
