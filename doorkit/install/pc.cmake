# Run by the install step: writes doorkit.pc and doorkit-static.pc (each of
# DOORKIT_PC_IN) for the prefix being installed
# into, so that a prefix given only at install time (cmake --install
# --prefix) lands in it, and installs it. The build sets DOORKIT_PC_IN,
# DOORKIT_PC_BINARY, DOORKIT_LIBDIR, DOORKIT_INCLUDEDIR and DOORKIT_VERSION
# first.
# A directory under the prefix is written as ${prefix}/dir, as pkg-config
# files are; where to install it, as a path.
function(doorkit_pc_path var path dir)
  if(IS_ABSOLUTE "${dir}")
    set(${var} "${dir}" PARENT_SCOPE)
    set(${path} "${dir}" PARENT_SCOPE)
  else()
    set(${var} "\${prefix}/${dir}" PARENT_SCOPE)
    set(${path} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

set(prefix "${CMAKE_INSTALL_PREFIX}")
doorkit_pc_path(libdir libdir_path "${DOORKIT_LIBDIR}")
doorkit_pc_path(includedir includedir_path "${DOORKIT_INCLUDEDIR}")
# Apart for each destination, so that installs side by side never take each
# other's file.
string(MD5 key "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(made "${DOORKIT_PC_BINARY}/${key}")
foreach(in ${DOORKIT_PC_IN})
  get_filename_component(name "${in}" NAME_WLE)
  configure_file("${in}" "${made}/${name}" @ONLY)
  file(INSTALL DESTINATION "${libdir_path}/pkgconfig" TYPE FILE FILES "${made}/${name}")
endforeach()
file(REMOVE_RECURSE "${made}")
