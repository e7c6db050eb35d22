# Sourced by the scripts that start servers and programs of their own: each pid they start goes
# into `started`, and stop_started stops them in the reverse order (the program before the server
# it talks to, the X server last), so that nothing they did not start is touched.
started=()
stop_started() {
  local i
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    kill "${started[$i]}" 2>/dev/null || true
    wait "${started[$i]}" 2>/dev/null || true
  done
}
