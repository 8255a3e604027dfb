# find_package(doorkit): the door kit's targets, doorkit::doorkit (the shared
# library) and doorkit::doorkit_static. A door includes <doorkit/od.h>.
include("${CMAKE_CURRENT_LIST_DIR}/doorkitTargets.cmake")

# The kit is written in C++. A C door links the static library with the C
# compiler, which adds no C++ runtime: the kit's is named here, so a C
# project need not enable C++. A C++ door's compiler brings its own (or a
# static one, which this must not displace).
set_property(TARGET doorkit::doorkit_static APPEND PROPERTY INTERFACE_LINK_LIBRARIES
             "$<$<NOT:$<LINK_LANGUAGE:CXX>>:stdc++>" "$<$<NOT:$<LINK_LANGUAGE:CXX>>:m>")
