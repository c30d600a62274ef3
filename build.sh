#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
#
# Sets up, builds and runs Amicor on a Debian 12 machine.
#
#   ./build.sh demo            build, then show the bundled demo address book with amicor-people
#   ./build.sh test            build, then run the whole test suite
#   ./build.sh run ARGS...     build, then run amicor-people ARGS on your own data
#   ./build.sh app [ARGS...]   build, then start the desktop people app (--data-dir DIR)
#   ./build.sh qml [ARGS...]   build, then start the QML people app (--data-dir DIR)
#   ./build.sh build           only install what is missing and build
#   ./build.sh clang           build with clang instead, in build-clang (CI builds with both compilers)
#   ./build.sh docs            build, then the API reference into build/docs/html (installs doxygen)
#
# Missing packages are installed with apt-get (as root, or through sudo).
# BUILD_DIR (default: build) selects the build folder.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
jobs="$(nproc 2>/dev/null || echo 2)"

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev
    qt6-declarative-dev qt6-declarative-dev-tools qml6-module-qtquick qml6-module-qttest
    qml6-module-qtqml-workerscript qml6-module-qtqml qml6-module-qtcore qml6-module-qtqml-models
    qml6-module-qtquick-window qml6-module-qtquick-controls qml6-module-qtquick-layouts qml6-module-qtquick-templates
    qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel
    radicale qtkeychain-qt6-dev dbus-daemon gnome-keyring
    libphonenumber-dev libxxhash-dev
    qt6-l10n-tools qt6-tools-dev qt6-translations-l10n xvfb xdotool doxygen
)

ensure_packages() {
    local missing=()
    for p in "${packages[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}" >&2
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build() {
    ensure_packages
    mkdir -p "$build_dir"
    local log="$build_dir/build.log"
    echo "Building in $build_dir (log: $log)" >&2
    if ! { cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@" \
           && cmake --build "$build_dir" -j"$jobs"; } >"$log" 2>&1; then
        tail -n 60 "$log" >&2
        echo "Build failed; the whole log is in $log" >&2
        exit 1
    fi
}

# Programs of the build tree find the plug-ins and the QML module of the build tree.
in_build() {
    QT_PLUGIN_PATH="$build_dir/plugins${QT_PLUGIN_PATH:+:$QT_PLUGIN_PATH}" \
    QML_IMPORT_PATH="$build_dir/qml${QML_IMPORT_PATH:+:$QML_IMPORT_PATH}" "$@"
}

tool() {
    in_build "$build_dir/bin/amicor-people" "$@"
}

demo() {
    build
    local data
    data="$(mktemp -d "${TMPDIR:-/tmp}/amicor-demo.XXXXXX")"
    mkdir -p "$data/amicorvcard"
    cp -r "$here/examples/demo-cards/." "$data/amicorvcard/"
    echo "== Demo address book in $data"
    echo "== amicor-people list"
    tool --data-dir "$data" list
    echo
    echo "== amicor-people duplicates"
    tool --data-dir "$data" duplicates
    echo
    echo "== amicor-people merge --duplicates --yes"
    tool --data-dir "$data" merge --duplicates --yes
    echo
    echo "== amicor-people list (after merging)"
    tool --data-dir "$data" list
    echo
    echo "Try more: QT_PLUGIN_PATH=$build_dir/plugins $build_dir/bin/amicor-people --data-dir $data --help"
}

case "${1:-demo}" in
    demo) demo ;;
    test)
        build
        cd "$build_dir"
        QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs" --timeout 600
        ;;
    run) shift; build; tool "$@" ;;
    app) shift; build; in_build "$build_dir/bin/amicor-people-app" "$@" ;;
    qml) shift; build; in_build "$build_dir/bin/amicor-people-qml" "$@" ;;
    build) shift; build "$@" ;;
    # Not in the package list: only the second compiler's build needs clang. -Werror keeps
    # the tree warning-free under both compilers.
    clang)
        ensure_packages clang
        build_dir="${BUILD_DIR:-$here/build-clang}"
        CC=clang CXX=clang++ build -DCMAKE_CXX_FLAGS=-Werror
        ;;
    # Not in the package list: only the API reference needs doxygen.
    docs) ensure_packages doxygen; build; cmake --build "$build_dir" --target docs ;;
    *) sed -n '4,16p' "$0"; exit 2 ;;
esac
