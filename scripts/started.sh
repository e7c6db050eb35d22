# Sourced by the scripts that start servers and programs of their own: each pid they start goes
# into `started`, and stop_started stops them in the reverse order (the program before the server
# it talks to, the X server last), so that nothing they did not start is touched; await_line waits
# for what they write.
started=()
stop_started() {
  local i
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    kill "${started[$i]}" 2>/dev/null || true
    wait "${started[$i]}" 2>/dev/null || true
  done
}

# Waits until the file has a line that matches and prints that line; at most LIMIT tenths of a
# second (thirty seconds by default). SKIP bytes at the file's start are passed over: what earlier
# runs wrote. With PID, the wait ends at once when that process has ended without the line (a
# server that refused its options writes why and leaves).
await_line() { # file, extended pattern[, skip[, limit[, pid]]]
  local tries
  for tries in $(seq "${4:-300}"); do
    if tail -c +$((${3:-0} + 1)) "$1" 2>/dev/null | grep -m1 -E "$2"; then return 0; fi
    if [ -n "${5:-}" ] && ! kill -0 "$5" 2>/dev/null; then
      tail -c +$((${3:-0} + 1)) "$1" 2>/dev/null | grep -m1 -E "$2" && return 0
      return 1
    fi
    sleep 0.1
  done
  return 1
}
