# Run by the install step: writes the service examples naming the door where
# it is being installed, so that a prefix given only at install time
# (cmake --install --prefix) still lands in them, and installs them. The
# build sets BALLOTRY_DIST_SOURCE, BALLOTRY_DIST_BINARY, BALLOTRY_BINDIR and
# BALLOTRY_EXAMPLESDIR first.
function(ballotry_installed_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

ballotry_installed_path(bindir "${BALLOTRY_BINDIR}")
ballotry_installed_path(examples "${BALLOTRY_EXAMPLESDIR}")
set(BALLOTRY_BIN "${bindir}/ballotry")
# Apart for each destination, so that installs side by side (the tests run
# several at once) never take each other's files.
string(MD5 key "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(made "${BALLOTRY_DIST_BINARY}/${key}")
foreach(unit ballotry@.service ballotry.xinetd)
  configure_file("${BALLOTRY_DIST_SOURCE}/${unit}.in" "${made}/${unit}" @ONLY)
endforeach()
file(INSTALL DESTINATION "${examples}" TYPE FILE
     FILES "${made}/ballotry@.service" "${made}/ballotry.xinetd")
file(REMOVE_RECURSE "${made}")
