# find_package(doorkit): the door kit's targets, doorkit::doorkit (the shared
# library) and doorkit::doorkit_static. A door includes <doorkit/od.h>.
include("${CMAKE_CURRENT_LIST_DIR}/doorkitTargets.cmake")
