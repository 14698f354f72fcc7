# Sourced by the benchmarks' run.sh: builds their programs in the one Release tree that every
# benchmark shares. After `build_bench NAME [MORE...]`, $root is the repository, $build the
# tree and $bench the first program.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build="$root/build-bench"

build_bench() {
    echo "building $* in $build"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    ninja -C "$build" "$@" >/dev/null
    bench="$build/bin/$1"
}
