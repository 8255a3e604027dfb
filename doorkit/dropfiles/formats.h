// Readers and writers of the text drop-file formats (rows of dropfile.h).
#pragma once

#include "doorkit/platform/files.h"

namespace odk {

bool dorinfo_read(odp::TextIn& in);

bool chaintxt_read(odp::TextIn& in);
void chaintxt_write(odp::TextOut& out);

bool sfdoors_read(odp::TextIn& in);
void sfdoors_write(odp::TextOut& out);

// Reads either form; sets od_info_type to the full or the short form.
bool doorsys_read(odp::TextIn& in);
void doorsys_write_full(odp::TextOut& out);
void doorsys_write_short(odp::TextOut& out);

bool callinfo_read(odp::TextIn& in);

// Names the caller's line through the platform; never written back.
bool door32_read(odp::TextIn& in);

}  // namespace odk
