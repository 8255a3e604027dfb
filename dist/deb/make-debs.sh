#!/bin/sh
# Builds the binary packages from a build directory: installs it under a
# staging root with prefix /usr, splits the tree by path into
#   libdoorkit-dev  headers, static library, the .so link, pkg-config, CMake,
#                   the kit's manual pages (section 3), the example doors
#   libdoorkit1     the shared library (lib*.so.1*)
#   ballotry        the rest: the programs, manual pages, nodes, examples,
#                   and the systemd units in /lib/systemd/system
# and builds each package whose files are there with dpkg-deb. A package
# with no files is not built.
#
#   make-debs.sh BUILD_DIR OUT_DIR
set -eu

build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)

work="$out/work"
stage="$work/stage"
rm -rf "$work"
mkdir -p "$stage" "$work/debian"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
cp "$here/control" "$here/changelog" "$work/debian/"
version=$(dpkg-parsechangelog -l "$here/changelog" -S Version)
arch=$(dpkg --print-architecture)

# Moves the staged paths (relative to the root, shell patterns) into a
# package's root, keeping their places.
take() {
  pkg=$1
  shift
  for pattern in "$@"; do
    for path in $(cd "$stage" && find . -path "./$pattern" \( -type f -o -type l \) | sort); do
      mkdir -p "$work/$pkg/$(dirname "$path")"
      mv "$stage/$path" "$work/$pkg/$path"
    done
  done
}

take libdoorkit-dev 'usr/include/*' 'usr/lib/*.a' 'usr/lib/*/libdoorkit.so' 'usr/lib/libdoorkit.so' \
  'usr/lib/*pkgconfig/*' 'usr/lib/*cmake/*' 'usr/share/man/man3/*'
take libdoorkit1 'usr/lib/*lib*.so.1*'
# The example doors are the kit's, for door authors.
take libdoorkit-dev 'usr/share/doc/libdoorkit-dev/*'
take ballotry '*'

# The units where systemd looks for them; enabling them is the sysop's
# choice, so no maintainer script does it.
examples="$work/ballotry/usr/share/doc/ballotry/examples"
units="$work/ballotry/lib/systemd/system"
for unit in ballotry.socket ballotry@.service ballotry-rlogin.socket ballotry-rlogin@.service; do
  [ -f "$examples/$unit" ] || continue
  mkdir -p "$units"
  mv "$examples/$unit" "$units/"
done
if [ -d "$work/ballotry" ]; then
  gzip -9n -c "$source_dir/README.md" >"$work/ballotry/usr/share/doc/ballotry/README.md.gz"
fi

built=
for pkg in ballotry libdoorkit1 libdoorkit-dev; do
  root="$work/$pkg"
  [ -d "$root" ] || continue
  doc="$root/usr/share/doc/$pkg"
  mkdir -p "$doc" "$root/DEBIAN"
  cp "$here/copyright" "$doc/copyright"
  # The packaging lives in the tree beside the code (a native package), so
  # its changelog is the package's one changelog.
  gzip -9n -c "$here/changelog" >"$doc/changelog.gz"
  if [ -d "$root/usr/share/man" ]; then
    find "$root/usr/share/man" -type f ! -name '*.gz' -exec gzip -9n {} +
  fi
  # Stripped: the programs and shared libraries of their symbols, the
  # static library of its debugging sections.
  for file in $(find "$root" -type f | sort); do
    case $(file -b "$file") in
      *ELF*executable* | *ELF*shared\ object*)
        strip --strip-unneeded --remove-section=.comment --remove-section=.note "$file" ;;
      *ar\ archive*)
        strip --strip-debug --enable-deterministic-archives --remove-section=.comment "$file" ;;
    esac
  done
  find "$root" -type d -exec chmod 0755 {} +
  find "$root" -type f -exec chmod 0644 {} +
  [ -d "$root/usr/bin" ] && chmod 0755 "$root"/usr/bin/*
  built="$built $pkg"
done

# What the programs and the library need, from the libraries they link.
cd "$work"
printf 'misc:Depends=\nshlibs:Depends=\n' >debian/substvars
echo "doorkit:Depends=" >debian/libdoorkit-dev.extra
case " $built " in
  *" libdoorkit1 "*)
    soname=$(find "$work/libdoorkit1" -type f -name 'libdoorkit.so.1*' -exec objdump -p {} + |
      sed -n 's/^ *SONAME *//p' | head -n 1)
    echo "libdoorkit 1 libdoorkit1 (>= $version)" >"$work/libdoorkit1/DEBIAN/shlibs"
    cp "$work/libdoorkit1/DEBIAN/shlibs" debian/shlibs.local
    echo "activate-noawait ldconfig" >"$work/libdoorkit1/DEBIAN/triggers"
    echo "doorkit:Depends=libdoorkit1 (= $version)" >debian/libdoorkit-dev.extra
    : "${soname:?the shared library names no SONAME}"
    ;;
esac
for pkg in $built; do
  root="$work/$pkg"
  elves=$(find "$root" -type f \( -perm -0100 -o -name '*.so*' \) -exec sh -c \
    'file -b "$1" | grep -q "ELF.*dynamically linked\|ELF.*shared object" && echo "$1"' _ {} \;)
  cp debian/substvars "debian/$pkg.substvars"
  if [ -f "debian/$pkg.extra" ]; then cat "debian/$pkg.extra" >>"debian/$pkg.substvars"; fi
  if [ -n "$elves" ]; then
    # shellcheck disable=SC2086
    dpkg-shlibdeps -T"debian/$pkg.substvars" \
      $(find "$work/libdoorkit1" -name 'lib*.so.1*' -exec dirname {} \; 2>/dev/null | sort -u |
        sed 's/^/-l/') $elves
  fi
  dpkg-gencontrol -p"$pkg" -P"$root" -T"debian/$pkg.substvars" -f"$work/files" -DArchitecture="$arch"
  (cd "$root" && find . -path ./DEBIAN -prune -o -type f -print | sed 's|^\./||' | sort |
    xargs md5sum >DEBIAN/md5sums)
  chmod 0644 "$root"/DEBIAN/*
  dpkg-deb --root-owner-group -Zxz --build "$root" "$out/${pkg}_${version}_${arch}.deb" >/dev/null
  echo "$out/${pkg}_${version}_${arch}.deb"
done
rm -rf "$work"
