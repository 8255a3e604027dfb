/*
 * Ties each drop file format to its info type, reader and writer; either function may be null, so
 * code that walks the table must test it before calling.
 */
#include "doorkit/dropfiles/dropfile.h"
#include "doorkit/dropfiles/formats.h"
#include "doorkit/od.h"

namespace odk {

namespace {

constexpr DropFormat kFormats[] = {
    {nullptr, OD_INFO_DORINFO, dorinfo_read, nullptr},
    {"chain.txt", OD_INFO_CHAINTXT, chaintxt_read, chaintxt_write},
    {"sfdoors.dat", OD_INFO_SFDOORS, sfdoors_read, sfdoors_write},
    {"door.sys", OD_INFO_DOORSYS, doorsys_read, doorsys_write_full},
    {"callinfo.bbs", OD_INFO_CALLINFO, callinfo_read, nullptr},
    {"door32.sys", OD_INFO_DOOR32, door32_read, nullptr},
    // Written back only: DOOR.SYS read in its short form.
    {"door.sys", OD_INFO_DOORSYS_SHORT, nullptr, doorsys_write_short},
};

}  // namespace

std::span<const DropFormat> drop_formats() { return kFormats; }

// Null for a type listed without a writer, such as OD_INFO_DOOR32, as well as for an unlisted one.
const DropFormat* drop_writer(char info_type) {
  for (const DropFormat& f : kFormats)
    if (f.info_type == info_type && f.write != nullptr) return &f;
  return nullptr;
}

}  // namespace odk
