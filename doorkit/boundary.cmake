# The build boundaries. The public header (include/doorkit/) includes
# standard headers only (standard C's <stdint.h> and <stddef.h> for C), so nothing internal shows through it. The kit's
# sources (doorkit/*, dropfiles/, emulator/, platform/*) include the C++
# standard library and the kit's own generic headers only. No C or POSIX header (any <name.h>, <sys/...>), no
# header of the Linux platform or of the test fakes: what the machine does
# is reached through the seams of doorkit/platform/. The booth's sources
# include the door's face and the text tools alone, as any door would.
#
# cmake -DSOURCE_DIR=<repository> -P doorkit/boundary.cmake
# ends with an error naming every include that crosses the boundary.
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "boundary.cmake: SOURCE_DIR is not set")
endif()

file(GLOB kit_files
  ${SOURCE_DIR}/include/doorkit/*.h
  ${SOURCE_DIR}/doorkit/*.cpp ${SOURCE_DIR}/doorkit/*.h
  ${SOURCE_DIR}/doorkit/dropfiles/*.cpp ${SOURCE_DIR}/doorkit/dropfiles/*.h
  ${SOURCE_DIR}/doorkit/emulator/*.cpp ${SOURCE_DIR}/doorkit/emulator/*.h
  ${SOURCE_DIR}/doorkit/platform/*.cpp ${SOURCE_DIR}/doorkit/platform/*.h)
list(LENGTH kit_files count)
if(count LESS 20)
  message(FATAL_ERROR "boundary.cmake: only ${count} kit sources found under ${SOURCE_DIR}")
endif()

set(crossings "")
foreach(path ${kit_files})
  file(STRINGS ${path} includes REGEX "^[ \t]*#[ \t]*include")
  file(RELATIVE_PATH name ${SOURCE_DIR} ${path})
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*" "" target "${line}")
    set(bad FALSE)
    if(target MATCHES "^<")
      # Standard C++ headers have no ".h" and no folder. The public header,
      # which C doors include too, takes standard C's <stdint.h> there.
      if(target MATCHES "\\.h>" OR target MATCHES "/")
        set(bad TRUE)
      endif()
      if(name MATCHES "^include/" AND (target STREQUAL "<stdint.h>" OR target STREQUAL "<stddef.h>"))
        set(bad FALSE)
      endif()
    elseif(target MATCHES "^\"" AND name MATCHES "^include/")
      # The door's face shows nothing of the kit's insides.
      set(bad TRUE)
    elseif(target MATCHES "^\"")
      if(NOT target MATCHES "^\"doorkit/" OR target MATCHES "^\"doorkit/platform/(linux|fake)/")
        set(bad TRUE)
      endif()
    else()
      set(bad TRUE)
    endif()
    if(bad)
      string(APPEND crossings "\n  ${name}: ${line}")
    endif()
  endforeach()
endforeach()

if(crossings)
  message(FATAL_ERROR "The kit includes headers outside the standard library and its own "
                      "generic ones:${crossings}")
endif()
message(STATUS "kit boundary: ${count} sources include only the standard library and the kit")

# The booth runs on the kit as any door does: all of it, its program's main
# included, includes the door's face (doorkit/od.h), the kit's text tools
# (doorkit/text/), its own headers and the C++ standard library; no header of
# the kit's insides or its platforms, no C or POSIX header. The session opens
# on the machine by itself.
file(GLOB booth_files ${SOURCE_DIR}/poll/*.cpp ${SOURCE_DIR}/poll/*.h)
list(LENGTH booth_files booth_count)
if(booth_count LESS 10)
  message(FATAL_ERROR "boundary.cmake: only ${booth_count} booth sources found under ${SOURCE_DIR}")
endif()
foreach(path ${booth_files})
  file(STRINGS ${path} includes REGEX "^[ \t]*#[ \t]*include")
  file(RELATIVE_PATH name ${SOURCE_DIR} ${path})
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*" "" target "${line}")
    set(bad TRUE)
    if(target MATCHES "^<" AND NOT target MATCHES "\\.h>" AND NOT target MATCHES "/")
      set(bad FALSE)
    elseif(target STREQUAL "\"doorkit/od.h\"" OR target MATCHES "^\"doorkit/text/[a-z0-9_]+\\.h\"$"
           OR target MATCHES "^\"poll/[a-z0-9_]+\\.h\"$")
      set(bad FALSE)
    endif()
    if(bad)
      string(APPEND crossings "\n  ${name}: ${line}")
    endif()
  endforeach()
endforeach()
if(crossings)
  message(FATAL_ERROR "The booth includes more than the door's face, the text tools and the "
                      "standard library:${crossings}")
endif()
message(STATUS "booth boundary: ${booth_count} sources include only the door's face, the text "
               "tools and the standard library")

# The tests' fakes stand in for the Linux platform, so they reach nothing of
# it: the C++ standard library and the kit's generic headers, as the kit.
file(GLOB fake_files ${SOURCE_DIR}/doorkit/platform/fake/*.cpp ${SOURCE_DIR}/doorkit/platform/fake/*.h)
foreach(path ${fake_files})
  file(STRINGS ${path} includes REGEX "^[ \t]*#[ \t]*include")
  file(RELATIVE_PATH name ${SOURCE_DIR} ${path})
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*" "" target "${line}")
    if((target MATCHES "^<" AND (target MATCHES "\\.h>" OR target MATCHES "/")) OR
       target MATCHES "^\"doorkit/platform/linux/" OR
       (target MATCHES "^\"" AND NOT target MATCHES "^\"doorkit/"))
      string(APPEND crossings "\n  ${name}: ${line}")
    endif()
  endforeach()
endforeach()
if(crossings)
  message(FATAL_ERROR "The fakes include the Linux platform or a system header:${crossings}")
endif()
