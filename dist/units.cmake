# Run by the install step: writes the service examples and the manual page
# naming the door and its files where they are being installed, so that a
# prefix given only at install time (cmake --install --prefix) still lands
# in them, and installs them. The build sets BALLOTRY_DIST_SOURCE,
# BALLOTRY_DIST_BINARY, BALLOTRY_BINDIR, BALLOTRY_DATADIR,
# BALLOTRY_EXAMPLESDIR, BALLOTRY_MAN_SOURCE and BALLOTRY_MANDIR first.
function(ballotry_installed_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

ballotry_installed_path(bindir "${BALLOTRY_BINDIR}")
ballotry_installed_path(datadir "${BALLOTRY_DATADIR}")
ballotry_installed_path(examples "${BALLOTRY_EXAMPLESDIR}")
ballotry_installed_path(mandir "${BALLOTRY_MANDIR}")
set(BALLOTRY_BIN "${bindir}/ballotry")
set(BALLOTRY_REMOTE_NODE "${datadir}/ballotry/remote")
# Apart for each destination, so that installs side by side (the tests run
# several at once) never take each other's files.
string(MD5 key "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(made "${BALLOTRY_DIST_BINARY}/${key}")
set(units ballotry@.service ballotry-rlogin@.service ballotry.cron)
set(files)
foreach(unit ${units})
  configure_file("${BALLOTRY_DIST_SOURCE}/${unit}.in" "${made}/${unit}" @ONLY)
  list(APPEND files "${made}/${unit}")
endforeach()
file(INSTALL DESTINATION "${examples}" TYPE FILE FILES ${files})
# xinetd reads no file of /etc/xinetd.d whose name holds a dot, so the
# entries carry the names they are copied under.
set(files)
foreach(service ballotry ballotry-rlogin)
  configure_file("${BALLOTRY_DIST_SOURCE}/${service}.xinetd.in" "${made}/xinetd.d/${service}"
                 @ONLY)
  list(APPEND files "${made}/xinetd.d/${service}")
endforeach()
file(INSTALL DESTINATION "${examples}/xinetd.d" TYPE FILE FILES ${files})

# The page names the door and its shared files under the default prefix;
# they move with the prefix.
file(READ "${BALLOTRY_MAN_SOURCE}" page)
string(REPLACE "/usr/local/share/doc/ballotry/examples/" "${examples}/" page "${page}")
string(REPLACE "/usr/local/share/ballotry/" "${datadir}/ballotry/" page "${page}")
string(REPLACE "/usr/local/bin/ballotry" "${BALLOTRY_BIN}" page "${page}")
file(WRITE "${made}/ballotry.1" "${page}")
file(INSTALL DESTINATION "${mandir}/man1" TYPE FILE FILES "${made}/ballotry.1")
file(REMOVE_RECURSE "${made}")
