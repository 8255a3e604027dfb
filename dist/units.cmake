# Run by the install step: writes the service examples naming the door where
# it is being installed, so that a prefix given only at install time
# (cmake --install --prefix) still lands in them. The build sets
# BALLOTRY_DIST_SOURCE, BALLOTRY_DIST_BINARY and BALLOTRY_BINDIR first.
if(IS_ABSOLUTE "${BALLOTRY_BINDIR}")
  set(BALLOTRY_BIN "${BALLOTRY_BINDIR}/ballotry")
else()
  set(BALLOTRY_BIN "${CMAKE_INSTALL_PREFIX}/${BALLOTRY_BINDIR}/ballotry")
endif()
foreach(unit ballotry@.service ballotry.xinetd)
  configure_file("${BALLOTRY_DIST_SOURCE}/${unit}.in" "${BALLOTRY_DIST_BINARY}/${unit}" @ONLY)
endforeach()
