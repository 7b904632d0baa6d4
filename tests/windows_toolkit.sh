#!/usr/bin/env bash
# The toolkit of the Windows download at work: the zip unpacked into a folder of its own, and
# the teapot example built there with the MinGW-w64 toolchain by the commands its README.txt
# gives (one compiler line, the same over pkg-config, CMake's find_package), and once more with
# freeglut's CMake package set aside (FindGLUT alone), while the project's tree and the Windows
# build folder are out of sight: the builds see the unpacked folder, the toolchain and nothing
# of the project. Then each teapot built opens under Wine and shows, after a Shift-drag, the
# picture of the Linux build.
#
#     windows_toolkit.sh build WORK ZIP TOOLCHAIN HIDDEN...
#     windows_toolkit.sh run WORK WINE64 SNAPSHOT LINUX_TEAPOT SAME_PICTURE
#
# HIDDEN are the folders kept out of sight (a folder inside another comes first). The builds run
# in a mount namespace of their own, where each is covered by an empty file system: as root, or
# through a user namespace.
set -euo pipefail
step=$1 work=$2

if [[ $step == run ]]; then
  wine=$3 snapshot=$4 linux_teapot=$5 same_picture=$6
  # Two compiler lines and one CMake build from the README, and the FindGLUT build.
  top=$(basename "$(echo "$work"/unpacked/*)")
  programs=("$work/unpacked/$top"/teapot-readme-*.exe "$work/unpacked/$top"/build-*/teapot.exe)
  if [[ ${#programs[@]} -ne 4 ]]; then
    echo "windows_toolkit: built ${programs[*]}; want two by g++ and two by CMake" >&2
    exit 1
  fi
  for program in "${programs[@]}"; do
    # A GUI program, with its icon where freeglut looks for it.
    headers=$(x86_64-w64-mingw32-objdump -p "$program")
    grep -q '^Subsystem.*(Windows GUI)$' <<<"$headers" ||
      { echo "windows_toolkit: $program is not a GUI program" >&2; exit 1; }
    icons=$(wrestool --list --type=group_icon "$program")
    grep -q "^--type=14 --name='GLUT_ICON' " <<<"$icons" ||
      { echo "windows_toolkit: $program has no icon named GLUT_ICON" >&2; exit 1; }
    name=${program#"$work/unpacked/$top/"}
    name=${name//\//-}
    cmake -DSNAPSHOT="$snapshot" -DWORK_DIR="$work/pictures/$name" -DTITLE=teapot \
      "-DSCRIPT=--drag shift 100,100 150,100" -DREFERENCE="$linux_teapot" \
      "-DPROGRAM=$wine $program" -P "$same_picture"
    echo "windows_toolkit: $program shows the Linux teapot's picture"
  done
  exit 0
fi

zip=$3 toolchain=$4
shift 4
hidden=("$@")
cxx=x86_64-w64-mingw32-g++-posix

rm -rf "$work"
mkdir -p "$work"
unzip -q "$zip" -d "$work/unpacked"
folders=("$work"/unpacked/*)
[[ ${#folders[@]} -eq 1 ]] || { echo "the zip holds ${#folders[@]} top folders" >&2; exit 1; }
top=$(basename "${folders[0]}")
cp "$toolchain" "$work/toolchain.cmake"

# The work folder is seen at a place outside the hidden ones.
seen=$(mktemp -d)
trap 'rmdir "$seen"' EXIT
folder=$seen/unpacked/$top
cmake_line="-DCMAKE_TOOLCHAIN_FILE=$seen/toolchain.cmake -DCMAKE_COMPILE_WARNING_AS_ERROR=ON"

# The README's commands, with the cross-compiler for g++, every cmake configuration told the
# toolchain, and each program built by g++ kept under a name of its own.
readme=${folders[0]}/README.txt
mapfile -t commands < <(sed -n '/^Building a program/,/^What is where/p' "$readme" | tr -d '\r' |
  sed -n 's/^  \(windres .*\|g++ .*\|export .*\|cmake .*\)$/\1/p')
{
  echo 'set -euo pipefail'
  echo "mount --bind '$work' '$seen'"
  for folder_out_of_sight in "${hidden[@]}"; do
    echo "mount -t tmpfs out-of-sight '$folder_out_of_sight'"
  done
  for folder_out_of_sight in "${hidden[@]}"; do
    echo "[ ! -e '$folder_out_of_sight' ] || [ -z \"\$(ls -A '$folder_out_of_sight')\" ]"
  done
  echo "cd '$folder'"
  echo "export PKG_CONFIG_LIBDIR='$seen/no-system-pkgconfig'"  # only the download's files
  built=0
  for command in "${commands[@]}"; do
    case $command in
      windres*) echo "x86_64-w64-mingw32-windres${command#windres}" ;;
      g++*)
        echo "${cxx}${command#g++} -Wall -Wextra -Werror"
        built=$((built + 1))
        echo "mv my-teapot.exe teapot-readme-$built.exe"
        ;;
      cmake\ -S*) echo "$command $cmake_line" ;;
      *) echo "$command" ;;
    esac
  done
  echo "cmake -S examples/teapot -B build-findglut -DCMAKE_PREFIX_PATH=\"\$PWD\" $cmake_line \\"
  echo "  -DCMAKE_EXE_LINKER_FLAGS=-static -DCMAKE_DISABLE_FIND_PACKAGE_FreeGLUT=ON"
  echo "cmake --build build-findglut"
} >"$work/build.sh"
echo "windows_toolkit: the README's commands, as run:"
cat "$work/build.sh"

as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(--map-root-user)
unshare --mount --propagation private "${as_root[@]}" bash "$work/build.sh"
