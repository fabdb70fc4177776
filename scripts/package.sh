#!/usr/bin/env bash
# Builds the two packages into build-packages/:
#   vekora_<version>_amd64.deb    the Linux build (CPack in build/): both programs, vek_mkdb, the menu and
#                                 the autostart entries
#   Vekora-<version>-x64.msi      the Windows installer (wixl of msitools) of build-win/bin, the folder
#                                 scripts/windows.sh lays out, with the update service and the helper vek_setup.exe
#
#   scripts/package.sh            both (the MSI only where the Windows toolchain is at hand)
#   scripts/package.sh deb | msi  one of them
# VEK_MSI_VERSION builds the MSI under another product version (the upgrade check makes a newer one);
# VEK_PACKAGE_DIR puts the packages elsewhere; VEK_PACKAGE_NO_BUILD=1 packs what build/ and build-win/
# already hold (the Windows checks, which run right after the build).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${VEK_PACKAGE_DIR:-$root/build-packages}
what=${1:-all}
case "$what" in all | deb | msi) ;; *) echo "usage: $0 [deb|msi]" >&2; exit 2 ;; esac
say() { printf '[package] %s\n' "$*"; }
source scripts/packages.sh
version=$(sed -n 's/^project(Vekora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
mkdir -p "$out"

if [ "$what" != msi ]; then
  # dpkg-shlibdeps (dpkg-dev) names the libraries' packages in Depends.
  install_missing_packages dpkg-dev file
  if [ -z "${VEK_PACKAGE_NO_BUILD:-}" ]; then
    scripts/setup.sh
    scripts/build.sh
  fi
  (cd build && cpack -G DEB -B "$out/cpack" >/dev/null)
  deb=$out/vekora_${version}_amd64.deb
  mv "$out/cpack/vekora_${version}_amd64.deb" "$deb"
  rm -rf "$out/cpack"
  say "$(basename "$deb"): $(du -h "$deb" | cut -f1)"
fi

if [ "$what" != deb ]; then
  shared=${VEK_SHARED:-$root/../shared}
  if [ "$what" = all ] && [ ! -f "$shared/toolchains/qt6.4.2-mingw-w64.tar.xz" ] && [ ! -f build-win/toolchain/qt6-mingw/lib/cmake/Qt6/qt.toolchain.cmake ]; then
    say "no Windows toolchain: the MSI is not built"
    exit 0
  fi
  install_missing_packages wixl msitools
  [ -n "${VEK_PACKAGE_NO_BUILD:-}" ] || scripts/windows.sh --build-only
  msiversion=${VEK_MSI_VERSION:-$version}
  msi=$out/Vekora-${msiversion}-x64.msi
  work=$(mktemp -d /tmp/vek-msi.XXXXXX)
  trap 'rm -rf "$work"' EXIT
  # The files of the workstation's folder, each a component of its own (stable GUIDs from the paths).
  # The update service is the package's own component (it registers the service).
  (cd build-win/bin && find . -type f ! -name vek_updsvc.exe | LC_ALL=C sort |
    wixl-heat -p ./ --directory-ref INSTALLDIR --component-group ProgramFiles --var var.SourceDir --win64) >"$work/files.wxs"
  # wixl takes the sources' paths relative to the working folder, and writes its output through a
  # temporary file beside it that some file systems do not let it make: it writes into /tmp.
  # Windows Installer compares only the first three fields of a product version, so 2.1.2.8 would not
  # upgrade 2.1.2.7: the package's version is a.b.(c * 1000 + d), 2.1.2007 for the client 2.1.2.7.
  IFS=. read -r a b c d <<<"$msiversion"
  ((c * 1000 + d <= 65535)) || { echo "version $msiversion does not fit a package version" >&2; exit 1; }
  productVersion=$a.$b.$((c * 1000 + d))
  productCode=$(python3 -c 'import sys, uuid; print(str(uuid.uuid5(uuid.NAMESPACE_URL, "vekora:msi:" + sys.argv[1])).upper())' "$msiversion")
  wixl -a x64 -D Version="$productVersion" -D ProductCode="$productCode" -D SourceDir=build-win/bin -D Win64=yes \
    -D SetupExe=build-win/build/packaging/vek_setup.exe -o "$work/vekora.msi" packaging/vekora.wxs "$work/files.wxs"
  # wixl leaves the File table's Version column empty, and Windows Installer then treats every program
  # as unversioned: a repair would put the packaged client back over a newer one the update service
  # wrote. Each file's version is taken from its version resource.
  msiinfo export "$work/vekora.msi" File >"$work/File.idt"
  python3 scripts/msi_file_versions.py "$work/File.idt" build-win/bin build-win/build/packaging/vek_setup.exe
  # The package's public properties reach the deferred actions of a managed installation only when
  # they are secure; wixl writes SecureCustomProperties itself, so they are added to its value.
  msiinfo export "$work/vekora.msi" Property >"$work/Property.idt"
  python3 - "$work/Property.idt" <<'PY'
import sys
path = sys.argv[1]
names = 'VEKORA_SETTINGS;VEKORA_SERVER;VEKORA_ADMINS;VEKORA_UPDATE_HOST;VEKORA_UPDATER_ODBC;VEKORA_PUBLISHER;' \
        'VEKORA_CATCH_UP;VEKORA_DB_VEK;VEKORA_DB_SERVICECENTER;VEKORA_DB_HR;VEKORA_DB_EQUIP'
lines = open(path, encoding='utf-8', newline='').read().split('\r\n')
for i, line in enumerate(lines):
    if line.startswith('SecureCustomProperties\t'):
        lines[i] = line + ';' + names
        break
else:
    lines.insert(len(lines) - 1 if lines[-1] == '' else len(lines), 'SecureCustomProperties\t' + names)
open(path, 'w', encoding='utf-8', newline='').write('\r\n'.join(lines))
PY
  (cd "$work" && msibuild vekora.msi -i File.idt -i Property.idt)
  mv "$work/vekora.msi" "$msi"
  say "$(basename "$msi"): $(du -h "$msi" | cut -f1)"
fi
