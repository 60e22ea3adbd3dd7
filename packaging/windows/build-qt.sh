#!/usr/bin/env bash
# Cross-builds Qt (qtbase and qtserialport from Debian's source packages) for 64-bit Windows with
# MinGW-w64, shared, with only what Widgets, SerialPort and Test need, and installs it in PREFIX.
#   build-qt.sh QTBASE_SRC QTSERIALPORT_SRC PREFIX JOBS
# The cache key of scripts/windows covers this file, the toolchain file and the source versions:
# a change here builds Qt again.
set -euo pipefail
qtbase_src=$1
serialport_src=$2
prefix=$3
jobs=$4
here=$(cd "$(dirname "$0")" && pwd)
work=$prefix.build
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix"
# Kept inside the prefix, so that a Qt moved elsewhere (a restored cache) still finds it.
cp "$here/mingw-toolchain.cmake" "$prefix/mingw-toolchain.cmake"

# No host library may leak in: bundled third-party code, no pkg-config. OpenGL off needs dynamic
# GL off too. Debian's tarball lacks the tablet code; its cross patch turns androiddeployqt on.
cmake -S "$qtbase_src" -B "$work/qtbase" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-toolchain.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(gcc -dumpmachine)/cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_testlib=ON \
    -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_opengl_dynamic=OFF -DFEATURE_dynamicgl=OFF \
    -DFEATURE_tabletevent=OFF -DFEATURE_androiddeployqt=OFF \
    -DFEATURE_pkg_config=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_doubleconversion=OFF \
    -DFEATURE_zstd=OFF
cmake --build "$work/qtbase" --parallel "$jobs"
cmake --install "$work/qtbase"

"$prefix/bin/qt-cmake" -S "$serialport_src" -B "$work/qtserialport" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
cmake --build "$work/qtserialport" --parallel "$jobs"
cmake --install "$work/qtserialport"
rm -rf "$work"
