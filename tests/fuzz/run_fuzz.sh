#!/usr/bin/env bash
# Builds the fuzz target with clang beside the ordinary build and runs it for a bounded time.
#   run_fuzz.sh <source dir> <build dir> <clang> <clang++> <seconds>
set -euo pipefail
src=$1 build=$2 cc=$3 cxx=$4 seconds=$5

cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" -DZOR_SANITIZE=ON \
    -DZOR_FUZZ=ON -DZOR_TESTS=OFF > "$build.configure.log"
cmake --build "$build" --target psr_fuzz -j8 > "$build.build.log"

# The seed corpus: every statement of the parser's table, and one a line of seeds.sql.
corpus=$build/psr_corpus
mkdir -p "$corpus"
n=0
while IFS= read -r line; do
    case $line in "== "*) n=$((n + 1)); printf '%s' "${line#== }" > "$corpus/case$n.sql" ;; esac
done < "$src/engine/front/tests/psr_cases.txt"
n=0
while IFS= read -r line; do
    n=$((n + 1)); printf '%s' "$line" > "$corpus/seed$n.sql"
done < "$src/tests/fuzz/seeds.sql"

export ASAN_OPTIONS=detect_leaks=1
"$build/tests/fuzz/psr_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=4096 -close_fd_mask=1 -print_final_stats=1 "$corpus"
