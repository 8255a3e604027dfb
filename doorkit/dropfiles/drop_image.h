// The drop files as read: what the door's record has no field for, and what
// the write-back needs to give the board its files back as it wrote them.
// Start-up hands the session's image to the readers, shutdown to the
// writers; a test or a fuzz target hands them one of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "doorkit/od.h"
#include "doorkit/platform/files.h"

namespace odk {

// The record and the kit's CHAIN.TXT values as the reader left them.
struct AsRead {
  od_control_t control;
  od_int is_sysop;
  od_int is_cosys;
};

struct DropImage {
  char storestr[15][81] = {};
  std::uint8_t exitinfo[476] = {};
  std::uint8_t ext_exitinfo[1017] = {};
  od_int is_sysop = 0;
  od_int is_cosys = 0;
  // Line ends of the drop file as read, used when it is written back.
  odt::LineEnd line_end = odt::LineEnd::crlf;
  // The text drop file's bytes and the record as the reader left them.
  char kept[odp::TextIn::kMaxBytes] = {};
  std::size_t kept_size = 0;
  AsRead as_read{};
  // DOOR.SYS line 1 named a descriptor line (COM0:STDIO, COM0:SOCKETn).
  bool descriptor_line = false;
  // The text drop file and EXITINFO.BBS as start-up found them: each is
  // written back only while it is still that file, holding those bytes.
  odp::FileStamp text_file{};
  odp::FileStamp exitinfo_file{};
};

}  // namespace odk
