#!/usr/bin/env bash
# Builds the web page into the folder DIR: the HTML, its style sheet and script, the worker
# script and the WebAssembly module made from the tool's own sources with
# clang's wasm32-wasi target (Debian: clang lld wasi-libc
# libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 libclang-rt-14-dev-wasm32).
# Usage: web/build.sh DIR
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: web/build.sh DIR" >&2
  exit 2
fi
web=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$web")
out=$1
mkdir -p "$out"
objects=$(mktemp -d)
trap 'rm -rf "$objects"' EXIT

cxx=${MODDFA_WASM_CXX:-clang++}
version=$(sed -n 's/^project(moddfa VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
if [ -z "$version" ]; then
  echo "web/build.sh: no version in CMakeLists.txt" >&2
  exit 1
fi
# Every unit of the tool but main.cc, whose part the page's entry plays.
# Link-time optimisation: the layout, whose time a redraw waits for, runs
# about a fifth faster across the units' calls. -O3, as the native tool is
# built; float-to-integer conversions in one instruction each instead of a
# guarded one (nontrapping-fptoint), sign extension in one, and SIMD, whose
# auto-vectorising reorders and fuses no float operation (-ffp-contract=off):
# the layouts of 32, 8 8 and 31 2 take a tenth less time than at -O2 without
# them, and every output is what -O2 gave. Chromium and Firefox have had all
# three since 2021, Safari since 16.4 (2023). Bulk memory gave nothing
# measurable; -fno-math-errno changes no instruction here.
features=(-mnontrapping-fptoint -msign-ext -msimd128)
flags=(--target=wasm32-wasi -std=c++20 -O3 "${features[@]}" -flto -fno-exceptions -ffp-contract=off
  -Wall -Wextra -Wpedantic -Werror -I "$root/src"
  "-DMODDFA_VERSION=\"$version\"")
sources=()
for source in "$root"/src/*.cc "$web/moddfa_web.cc"; do
  [ "$(basename "$source")" = main.cc ] || sources+=("$source")
done
jobs=${MODDFA_BUILD_JOBS:-8}
running=0
for source in "${sources[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  "$cxx" "${flags[@]}" -c "$source" -o "$objects/$(basename "$source" .cc).o" &
  running=$((running + 1))
done
# Any unit that failed to compile fails the build.
while [ "$running" -gt 0 ]; do
  wait -n
  running=$((running - 1))
done
# A reactor: the page calls its exports, there is no main. The memory may
# grow to what a browser gives a 32-bit module.
"$cxx" --target=wasm32-wasi -mexec-model=reactor -O3 "${features[@]}" -flto "$objects"/*.o \
  -Wl,--strip-all -Wl,--max-memory=4294967296 -o "$out/moddfa.wasm"
cp "$web/index.html" "$web/page.css" "$web/worker.js" "$out/"
# The page's script, kept in parts by their jobs, goes out as one file: one
# request before the first paint.
cat "$web/page_fields.js" "$web/page_run.js" "$web/page_picture.js" "$web/page_reading.js" >"$out/page.js"
echo "web/build.sh: the page is in $out ($(wc -c <"$out/moddfa.wasm") bytes of WebAssembly)"
