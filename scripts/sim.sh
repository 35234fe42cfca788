# shellcheck shell=sh
# Shell helpers for the scripts that run edog-sim (sourced, not run):
#
#   start_sim PROGRAM LOG ARG...  starts the simulator PROGRAM with ARG... in
#                                 the background, its output in LOG, and waits
#                                 (10 s at most) for its start-up line; SIM_PID
#                                 is its process id. Returns 1, the log shown,
#                                 when it does not start.
#   stop_sim                      ends it: SIGTERM, then SIGKILL after 5 s.
#   wait_stored STORE FILE        waits (10 s at most) until the event log in
#                                 the store folder STORE says that FILE was
#                                 stored: a received file is complete only
#                                 then. Returns 1 when that does not come.
SIM_PID=""

start_sim() {
  program=$1 log=$2
  shift 2
  "$program" "$@" >"$log" 2>&1 &
  SIM_PID=$!
  i=0
  until grep -q "edog-sim" "$log" 2>/dev/null; do
    i=$((i + 1))
    if [ $i -gt 100 ] || ! kill -0 "$SIM_PID" 2>/dev/null; then
      echo "edog-sim did not start:" >&2
      cat "$log" >&2
      return 1
    fi
    sleep 0.1
  done
}

stop_sim() {
  [ -n "$SIM_PID" ] || return 0
  kill -TERM "$SIM_PID" 2>/dev/null || true
  i=0
  while kill -0 "$SIM_PID" 2>/dev/null && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
  kill -KILL "$SIM_PID" 2>/dev/null || true
  wait "$SIM_PID" 2>/dev/null || true
  SIM_PID=""
}

wait_stored() {
  i=0
  until grep -q "\"image_stored\".*\"file\":\"$2\"" "$1/events.jsonl" 2>/dev/null; do
    i=$((i + 1))
    [ $i -le 100 ] || return 1
    sleep 0.1
  done
}
