#!/usr/bin/env bash
# Builds a fuzz target with clang beside the ordinary build and runs it for a bounded time over
# its seed corpus.
#   run_fuzz.sh <source dir> <build dir> <clang> <clang++> <seconds> <target>
# The build runs ZOR_JOBS (default: the number of processors) jobs at once.
# psr_fuzz: every statement of the parser's table, and one a line of seeds.sql.
# sql_fuzz: the same, and one a line of seeds_doc.sql.
# vtd_fuzz: the sample documents, and one a line of seeds.vtd.
set -euo pipefail
src=$1 build=$2 cc=$3 cxx=$4 seconds=$5 target=$6

cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" -DZOR_SANITIZE=ON \
    -DZOR_FUZZ=ON -DZOR_TESTS=OFF > "$build.configure.log"
cmake --build "$build" --target "$target" -j "${ZOR_JOBS:-$(nproc)}" > "$build.$target.build.log"

corpus=$build/${target}_corpus
mkdir -p "$corpus"
n=0
case $target in
psr_fuzz | sql_fuzz)
    while IFS= read -r line; do
        case $line in "== "*) n=$((n + 1)); printf '%s' "${line#== }" > "$corpus/case$n.sql" ;; esac
    done < "$src/engine/front/tests/psr_cases.txt"
    seeds=$src/tests/fuzz/seeds.sql max_len=4096
    if [ "$target" = sql_fuzz ]; then
        while IFS= read -r line; do
            n=$((n + 1)); printf '%s' "$line" > "$corpus/doc$n.sql"
        done < "$src/tests/fuzz/seeds_doc.sql"
    fi ;;
vtd_fuzz)
    cp "$src"/samples/*.vtd "$corpus/"
    seeds=$src/tests/fuzz/seeds.vtd max_len=16384 ;;
*)
    echo "run_fuzz.sh: unknown target $target" >&2
    exit 2 ;;
esac
n=0
while IFS= read -r line; do
    n=$((n + 1)); printf '%s' "$line" > "$corpus/seed$n"
done < "$seeds"

export ASAN_OPTIONS=detect_leaks=1
"$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len="$max_len" -close_fd_mask=1 -print_final_stats=1 "$corpus"
