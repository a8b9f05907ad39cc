#!/usr/bin/env bash
# The render helper on the script-built pages of the tests: seconds per page, the peak memory
# of its process tree (the proportional set size of every engine process it starts, summed,
# sampled every 50 ms), and the pictures
# it reported against the page's truth; with Debian's chromium and node installed, chromium's
# own headless load and scroll of the same page, driven over the DevTools protocol with the
# helper's steps (bench/chromium-scroll.js; npm's ws is put in bench/.node the first time).
#   bench/render.sh [BUILD_DIR]     (default: build; needs imgarner-render built there)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
helper=$build/libexec/imgarner/imgarner-render
pages=${IMGARNER_SCRIPT_PAGES:-tests/fixtures/pages-script}
[ -x "$helper" ] || { echo "no $helper: build the target imgarner-render first" >&2; exit 2; }
# Nothing but this machine: every other name fails without a look-up.
rules="MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"
work=$(mktemp -d)
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Runs a command in a session of its own; prints "seconds peak_kib" once it ends.
measure() {
  local start end peak=0 sid total
  start=$(date +%s.%N)
  setsid "$@" >"$work/out" 2>"$work/err" &
  sid=$!
  while kill -0 "$sid" 2>/dev/null; do
    # Proportional set sizes: pages the processes share are counted once in all.
    total=$(for pid in $(ps -o pid= -s "$sid" 2>/dev/null); do
              cat "/proc/$pid/smaps_rollup" 2>/dev/null || true
            done | awk '/^Pss:/ { s += $2 } END { print s + 0 }')
    if [ "$total" -gt "$peak" ]; then peak=$total; fi
    sleep 0.05
  done
  wait "$sid" || true
  end=$(date +%s.%N)
  echo "$(echo "$end - $start" | bc) $peak"
}

# Chromium from its start to its last scroll step, as the helper is timed from its start to
# its exit: prints "seconds screens pictures", or nothing when it cannot run.
chromium_scroll() {
  local url=$1 profile start port chromium end answer sandbox=
  profile=$(mktemp -d -p "$work")
  [ "$(id -u)" -eq 0 ] && sandbox=--no-sandbox
  start=$(date +%s.%N)
  chromium --headless --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$profile" --remote-debugging-port=0 --window-size=1280,900 \
    --host-resolver-rules="$rules" $sandbox about:blank >/dev/null 2>&1 &
  chromium=$!
  for _ in $(seq 100); do [ -s "$profile/DevToolsActivePort" ] && break; sleep 0.05; done
  port=$(head -1 "$profile/DevToolsActivePort" 2>/dev/null || true)
  if [ -n "$port" ] && answer=$(NODE_PATH=bench/.node/node_modules \
       node bench/chromium-scroll.js "$port" "$url"); then
    end=$(date +%s.%N)
    read -r _ screens pictures <<<"$answer"
    echo "$(echo "$end - $start" | bc) $screens $pictures"
  fi
  kill "$chromium" 2>/dev/null || true
  wait "$chromium" 2>/dev/null || true
}
scroll=
if command -v chromium >/dev/null && command -v node >/dev/null; then
  [ -d bench/.node/node_modules/ws ] ||
    npm install --silent --no-audit --no-fund --prefix bench/.node ws >/dev/null 2>&1 || true
  [ -d bench/.node/node_modules/ws ] && scroll=yes
fi

printf '%-28s %8s %10s %9s %7s %12s %6s %7s\n' page seconds peak_MiB found screens \
  chromium_s ratio c_screens
while read -r folder page port; do
  [ -n "$folder" ] || continue
  (cd "$pages/$folder" && exec python3 -m http.server "$port" --bind 127.0.0.1 \
     >/dev/null 2>&1) &
  server=$!
  for _ in $(seq 50); do
    curl -s -o /dev/null "http://127.0.0.1:$port/" && break
    sleep 0.1
  done
  url="http://127.0.0.1:$port/$page"
  read -r seconds peak < <(measure "$helper" --host-rules="$rules" --allow-host=127.0.0.1 "$url")
  grep '^picture ' "$work/out" | cut -d' ' -f2- | sort -u >"$work/seen"
  sort -u "$pages/$folder/expected-pictures.txt" >"$work/expected"
  found=$(comm -12 "$work/seen" "$work/expected" | wc -l)
  screens=$(grep -m1 '^screens ' "$work/out" | cut -d' ' -f2 || true)
  chromium_s=- ratio=- c_screens=-
  if [ -n "$scroll" ] && read -r chromium_s c_screens _ < <(chromium_scroll "$url"); then
    ratio=$(printf '%.2f' "$(echo "$seconds / $chromium_s" | bc -l)")
    chromium_s=$(printf '%.2f' "$chromium_s")
  fi
  printf '%-28s %8.2f %10d %9s %7s %12s %6s %7s\n' "$folder" "$seconds" $((peak / 1024)) \
    "$found/$(wc -l <"$work/expected")" "${screens:--}" "$chromium_s" "$ratio" "$c_screens"
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=
done <"$pages/pages.txt"

# Today's item page on the shared model, logged in by its cookie file: over TLS at the
# marketplace's names (its test authority through SSL_CERT_FILE), every name to 127.0.0.1.
model=tests/fixtures/item-today
# The server stops when its input closes: a fifo held open by this shell.
mkfifo "$work/hold"
python3 tests/render/item_today_server.py "$model" "$work/certs" <"$work/hold" >"$work/model" &
server=$!
exec 3>"$work/hold"
for _ in $(seq 100); do grep -q '^ready' "$work/model" 2>/dev/null && break; sleep 0.1; done
read -r _ http_port https_port ca < <(head -1 "$work/model")
item_rules=
for host in item.taobao.com login.taobao.com h5api.m.taobao.com g.alicdn.com img.alicdn.com; do
  item_rules+="MAP $host:443 127.0.0.1:$https_port, MAP $host:80 127.0.0.1:$http_port, "
done
read -r seconds peak < <(SSL_CERT_FILE=$ca measure "$helper" --host-rules="$item_rules$rules" \
  --cookies="$model/cookies.txt" "https://item.taobao.com/item.htm?id=756390128844")
grep '^picture ' "$work/out" | cut -d' ' -f2- | sort -u >"$work/seen"
# The item's gallery, variant and description pictures as the page shows them (one stays a
# placeholder with its address in data-src, which the item rules read from the DOM).
awk -F'\t' '$1 == "756390128844" && $3 != "other" { print "https:" $5 }' "$model/truth.tsv" |
  sort -u >"$work/expected"
found=$(comm -12 "$work/seen" "$work/expected" | wc -l)
screens=$(grep -m1 '^screens ' "$work/out" | cut -d' ' -f2 || true)
printf '%-28s %8.2f %10d %9s %7s %12s %6s %7s\n' "item-today (logged in)" "$seconds" \
  $((peak / 1024)) "$found/$(wc -l <"$work/expected")" "${screens:--}" - - -
exec 3>&-
wait "$server" 2>/dev/null || true
server=
