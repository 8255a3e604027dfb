// The drop-file formats as rows of one table: the name the kit looks for,
// the info type it gives, its reader and its writer. Start-up tries the rows
// in order; shutdown writes back with the row of the session's info type.
#pragma once

#include <span>

#include "doorkit/platform/files.h"

namespace odk {

struct DropFormat {
  // File name as looked for in the drop-file directory (any case matches);
  // null for DORINFOn.DEF, whose name comes from the node number.
  const char* file_name;
  char info_type;
  // Reads the open file into od_control; false when a line it needs is
  // missing. May change od_control.od_info_type (DOOR.SYS picks its form).
  bool (*read)(odp::TextIn& in);
  // Writes the file back; null for formats that are never written.
  void (*write)(odp::TextOut& out);
};

// The formats in search order. Rows without a reader are write-back only.
std::span<const DropFormat> drop_formats();
// The row that writes back files of this info type, or null.
const DropFormat* drop_writer(char info_type);

// EXITINFO.BBS, read on top of any text drop file and written back.
void exitinfo_read(const char* dir);
void exitinfo_write(const char* dir);

}  // namespace odk
