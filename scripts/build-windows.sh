#!/usr/bin/env bash
# Cross-builds every target for Windows x86-64 (Release) into ./build-windows
# with MinGW-w64. The libraries JUCE and the tests need that Debian ships for
# Linux only (libpng, libjpeg-turbo, GoogleTest, Google Benchmark) are built
# first from Debian's own sources into build-windows/deps, once.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)

build_dir=${KESTROVA_WINDOWS_BUILD_DIR:-build-windows}
jobs=${KESTROVA_JOBS:-$(nproc)}
toolchain="$source_dir/cmake/mingw-w64-x86_64.cmake"

mkdir -p "$build_dir"
build_dir=$(cd "$build_dir" && pwd)
deps_dir="$build_dir/deps"
prefix="$deps_dir/prefix"
mkdir -p "$deps_dir/src" "$prefix"

# Fetches Debian source packages through a private apt configuration: source
# entries made from the machine's own package entries, lists kept in the build
# folder. apt checks every download against the signed archive indexes.
fetch_debian_sources() {
    local apt_dir="$deps_dir/apt"
    rm -rf "$apt_dir"
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"

    : > "$apt_dir/sources.list"
    local list
    for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$list" ] || continue
        sed -n -E 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$list" >> "$apt_dir/sources.list"
    done
    local entries
    for entries in /etc/apt/sources.list.d/*.sources; do
        [ -f "$entries" ] || continue
        sed -E 's/^Types:.*/Types: deb-src/' "$entries" > "$apt_dir/sources.list.d/$(basename "$entries")"
    done

    local apt_options=(
        -o Dir::Etc::SourceList="$apt_dir/sources.list"
        -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
        -o Dir::State::Lists="$apt_dir/lists"
        -o Dir::Cache="$apt_dir/cache"
        -o Debug::NoLocking=1
    )
    if [ "$(id -u)" -eq 0 ]; then
        apt_options+=(-o APT::Sandbox::User=root)
    fi

    # A host without source indexes only warns; what is needed is checked below.
    apt-get "${apt_options[@]}" -q update || true
    # Newest version first; an archive that lacks some file of it (mirrors of
    # the security suite may) falls back to the next one.
    local package version
    for package in "$@"; do
        local fetched=no
        for version in $(apt-cache "${apt_options[@]}" showsrc "$package" \
                | sed -n 's/^Version: //p' | sort -r -V -u); do
            if (cd "$deps_dir/src" && apt-get "${apt_options[@]}" -q source --download-only "$package=$version"); then
                fetched=yes
                break
            fi
        done
        if [ "$fetched" != yes ]; then
            echo "Could not fetch the Debian source package $package." >&2
            exit 1
        fi
    done
}

# Unpacks the upstream tarball of a downloaded source package; prints its folder.
unpack_upstream() {
    local package=$1
    local tarball
    tarball=$(ls "$deps_dir/src/${package}_"*.orig.tar.* | head -n 1)
    local target="$deps_dir/src/$package"
    rm -rf "$target"
    mkdir -p "$target"
    tar -xf "$tarball" -C "$target" --strip-components=1
    echo "$target"
}

cmake_dependency() {
    local name=$1 source=$2
    shift 2
    cmake -S "$source" -B "$deps_dir/build/$name" -G "Unix Makefiles" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DKESTROVA_DEPS_PREFIX="$prefix" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_INSTALL_LIBDIR=lib \
        -DBUILD_SHARED_LIBS=OFF \
        "$@"
    cmake --build "$deps_dir/build/$name" --parallel "$jobs"
    cmake --install "$deps_dir/build/$name"
}

# A new toolchain, compiler or recipe (raise the number when changing the
# steps below) builds the dependencies again.
deps_recipe=1
deps_key=$( (echo "$deps_recipe"; cat "$toolchain"; x86_64-w64-mingw32-g++-posix --version | head -n 1) | sha256sum | cut -c1-16)
if [ "$(cat "$prefix/.built" 2>/dev/null)" != "$deps_key" ]; then
    rm -rf "$prefix" "$deps_dir/build" "$deps_dir/src"
    mkdir -p "$prefix" "$deps_dir/src"

    fetch_debian_sources libpng1.6 libjpeg-turbo benchmark

    cmake_dependency libpng "$(unpack_upstream libpng1.6)" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON

    cmake_dependency libjpeg-turbo "$(unpack_upstream libjpeg-turbo)" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF \
        -DCMAKE_INSTALL_LIBDIR="$prefix/lib"
    # JUCE reads the library's internal header too, and declares the library's
    # 'boolean' inside a namespace of its own, where the system RPC header's
    # global one (the same unsigned char) does not count: the configuration
    # header must declare it whether or not that header was read before.
    cp "$deps_dir/src/libjpeg-turbo/jpegint.h" "$prefix/include/"
    sed -i 's|^#ifndef __RPCNDR_H__.*|#if 1 /* declared in every scope that reads this */|' "$prefix/include/jconfig.h"
    grep -q '^#if 1 /\* declared in every scope' "$prefix/include/jconfig.h"

    cmake_dependency googletest /usr/src/googletest \
        -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON

    cmake_dependency benchmark "$(unpack_upstream benchmark)" \
        -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
        -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_INSTALL=ON

    echo "$deps_key" > "$prefix/.built"
fi

cmake -S . -B "$build_dir" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DKESTROVA_DEPS_PREFIX="$prefix" \
    -DJUCE_DIR="$(dirname "$(ls /usr/lib/*/cmake/JUCE-*/JUCEConfig.cmake | head -n 1)")" \
    -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" --parallel "$jobs" "$@"
