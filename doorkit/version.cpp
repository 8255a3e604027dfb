// The kit's version, as the door's header gave it when the library was
// built.
#include "doorkit/od.h"

#define OD_TEXT_OF(n) #n
#define OD_VERSION_TEXT(major, minor) OD_TEXT_OF(major) "." OD_TEXT_OF(minor)

const char* od_kit_version() {
  return OD_VERSION_TEXT(OD_KIT_VERSION_MAJOR, OD_KIT_VERSION_MINOR);
}
