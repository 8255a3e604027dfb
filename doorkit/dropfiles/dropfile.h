// The drop-file formats as rows of one table: the name the kit looks for,
// the info type it gives, its reader and its writer. Start-up tries the rows
// in order; shutdown writes back with the row of the session's info type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "doorkit/dropfiles/drop_image.h"
#include "doorkit/dropfiles/formats.h"
#include "doorkit/od.h"

namespace odk {

struct DropFormat {
  // File name as looked for in the drop-file directory (any case matches);
  // null for DORINFOn.DEF, whose name comes from the node number.
  const char* file_name;
  char info_type;
  // Reads the file's lines into the record, the image and line; false when
  // a line it needs is missing. May change the record's od_info_type
  // (DOOR.SYS picks its form). Touches no file, no platform and no session.
  DropReader read;
  // Makes the file to write back; null for formats that are never written.
  DropWriter write;
};

// The formats in search order. Rows without a reader are write-back only.
std::span<const DropFormat> drop_formats();
// The row that writes back files of this info type, or null.
const DropFormat* drop_writer(char info_type);

// EXITINFO.BBS, read on top of any text drop file and written back: a
// record, and on boards that write it an extension after the record.
constexpr std::size_t kExitinfoRecord = 476;
constexpr std::size_t kExitinfoExtension = 1017;
constexpr std::size_t kExitinfoBytes = kExitinfoRecord + kExitinfoExtension;
// Reads the file's first bytes (at most kExitinfoBytes are looked at) into
// the record, keeping them in image; fewer than a record is no EXITINFO.BBS.
void exitinfo_read(std::span<const std::uint8_t> bytes, od_control_t& record, DropImage& image);
// Makes the file's bytes in out from the bytes as read (image) with the
// record's fields over them; gives how many: the record, or the record and
// the extension when one was read.
std::size_t exitinfo_write(std::span<std::uint8_t, kExitinfoBytes> out, const od_control_t& record,
                           const DropImage& image);

}  // namespace odk
