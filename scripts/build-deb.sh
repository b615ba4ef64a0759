#!/usr/bin/env bash
# Builds the Debian packages build/deb/biorhythm_<version>_<arch>.deb (the terminal program and
# the command line) and biorhythm-window_<version>_<arch>.deb (the window program and what the
# desktop reads): the release build (the deb preset inherits it) with Debian's own compiler and
# linker flags (dpkg-buildflags: hardening), installed to /usr and packed by CPack, one package
# an install component, with the dependencies computed by dpkg-shlibdeps. Prints their paths last.
#   scripts/build-deb.sh [jobs]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}

# The changelog's date and the files' times come from the last commit, so the same commit gives
# the same package.
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH

# Every hardening feature: the program reads bytes from the terminal and pictures from files.
export DEB_BUILD_MAINT_OPTIONS=${DEB_BUILD_MAINT_OPTIONS:-hardening=+all}
flags() { dpkg-buildflags --get "$1"; }
cmake --preset deb \
    -DCMAKE_C_FLAGS="$(flags CPPFLAGS) $(flags CFLAGS)" \
    -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
# What the package ships, and only that (not the developers' tools): the programs, their
# catalogues, the opening picture, the icons, the manual pages and the changelog.
cmake --build --preset deb -j "$jobs" --target biorhythm biorhythm-window catalogues \
    title_picture_file icon_files manual_pages debian_changelog
rm -f build/deb/biorhythm_*.deb build/deb/biorhythm-window_*.deb
(cd build/deb && cpack -G DEB >/dev/null)
ls build/deb/biorhythm_*.deb
ls build/deb/biorhythm-window_*.deb
