#!/usr/bin/env bash
# An installed copy works from its prefix alone: `cmake --install` of this
# build, then the installed program plays a short bot match on the content it
# installed, and runs the relay server with the sample config, answers the
# status query, reloads on SIGHUP and stops on SIGTERM.
# Usage: install_plays_a_match.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"; source="$2"
work="$(mktemp -d)"
server_pid=""
cleanup() {
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
zorn="$prefix/bin/zorn"
for file in bin/zorn share/zorn/GameData.json share/zorn/maps/arena.json share/doc/zorn/README.md \
  share/doc/zorn/examples/zorn-server.toml share/doc/zorn/examples/zorn-server.service; do
  [[ -e "$prefix/$file" ]] || fail "the install has no $file"
done
unset ZORN_CONTENT
cd "$work"  # neither the source tree nor the build is the working folder

# A match from the prefix.
out="$(timeout 60 "$zorn" match --bots 4 --time 20 --kills 0 --seed 1 2>&1)" || fail "match failed: $out"
grep -q '^results:' <<<"$out" || fail "no results: $out"
# It read the prefix's content: without the installed map the error names the prefix.
mv "$prefix/share/zorn/maps/arena.json" "$work/arena.json"
if out="$(timeout 60 "$zorn" match --bots 2 --time 20 2>&1)"; then fail "a match without its map ran"; fi
grep -qF "$prefix/share/zorn/maps/arena.json" <<<"$out" || fail "the error does not name the prefix: $out"
mv "$work/arena.json" "$prefix/share/zorn/maps/arena.json"

# Names are refused as --bind, before anything is opened or resolved.
for name in localhost 127.example.com; do
  if out="$(timeout 10 "$zorn" server --bind "$name" 2>&1)"; then fail "--bind $name was accepted"; fi
  grep -q "not a numeric IPv4 address" <<<"$out" || fail "--bind $name: $out"
done

# The server with the sample config; the command line wins over its keys.
config="$work/server.toml"
cp "$prefix/share/doc/zorn/examples/zorn-server.toml" "$config"
log="$work/server.log"
"$zorn" server --config "$config" --bind 127.0.0.1 --port 0 --log-file "$log" &
server_pid=$!
# Waits (at most 10 s) for a line in the server's log.
await() {
  for _ in $(seq 100); do
    grep -q -- "$1" "$log" 2>/dev/null && return 0
    kill -0 "$server_pid" 2>/dev/null || fail "the server ended early: $(cat "$log" 2>/dev/null)"
    sleep 0.1
  done
  fail "no '$1' in the log: $(cat "$log")"
}
await "Status query on TCP 127.0.0.1:"
port="$(sed -n 's/.*Status query on TCP 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log" | head -n 1)"
grep -Eq '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:.]+Z \[info\] Relay server for region local listening on UDP 127\.0\.0\.1:' "$log" ||
  fail "the start line lacks its time or the command line's bind: $(cat "$log")"
status="$("$zorn" server status --server "127.0.0.1:$port")" || fail "status query failed"
grep -q '^Status: 0 clients, 0 rooms; in ' <<<"$status" || fail "status: $status"
metrics="$("$zorn" server status --server "127.0.0.1:$port" --metrics)" || fail "metrics query failed"
grep -q '^zorn_clients 0$' <<<"$metrics" || fail "metrics: $metrics"
if "$zorn" server status --server "127.example.com:$port" 2>/dev/null; then fail "a name was queried"; fi

# SIGHUP reads the config again: a debug level shows, a broken key is refused.
echo 'log-level = "debug"' >>"$config"
kill -HUP "$server_pid"
await "Config reloaded from $config"
echo 'no-such-option = 1' >>"$config"
kill -HUP "$server_pid"
await "Config reload failed, the running settings stay"
kill -TERM "$server_pid"
wait "$server_pid" || fail "the server stopped with status $?"
server_pid=""
grep -q "Relay server stopped" "$log" || fail "no stop line: $(cat "$log")"
echo "installed copy: match, server, status, reload and stop passed"
