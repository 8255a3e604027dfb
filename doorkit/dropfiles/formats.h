// Readers and writers of the text drop-file formats (rows of dropfile.h).
// A reader takes the file's lines into the record and the image handed to
// it and says which line of the caller the file names, if any; a writer
// makes the file anew in memory from the lines as read (the image) and the
// fields the session changed (the record). Neither touches anything else:
// start-up and shutdown hand them the session's record and image.
#pragma once

#include "doorkit/dropfiles/drop_image.h"
#include "doorkit/od.h"
#include "doorkit/text/text_buffer.h"
#include "doorkit/text/text_lines.h"

namespace odk {

// The caller's line as a drop file names it: a descriptor the board handed
// over (-1 for standard input and output), a socket to speak telnet on when
// telnet is set. Start-up hands it to the platform before the line opens.
struct NamedLine {
  bool named = false;
  int fd = -1;
  bool telnet = false;
};

// A format's reader and writer, as the table and the tests hold them.
using DropReader = bool (*)(odt::TextLines& in, od_control_t& record, DropImage& image,
                            NamedLine& line);
using DropWriter = void (*)(odt::TextBuffer& out, const od_control_t& record,
                            const DropImage& image);

bool dorinfo_read(odt::TextLines& in, od_control_t& record, DropImage& image, NamedLine& line);

bool chaintxt_read(odt::TextLines& in, od_control_t& record, DropImage& image, NamedLine& line);
void chaintxt_write(odt::TextBuffer& out, const od_control_t& record, const DropImage& image);

bool sfdoors_read(odt::TextLines& in, od_control_t& record, DropImage& image, NamedLine& line);
void sfdoors_write(odt::TextBuffer& out, const od_control_t& record, const DropImage& image);

// Reads either form; sets the record's od_info_type to the full or the
// short form.
// COM0:STDIO and COM0:SOCKETn on line 1 name the line.
bool doorsys_read(odt::TextLines& in, od_control_t& record, DropImage& image, NamedLine& line);
void doorsys_write_full(odt::TextBuffer& out, const od_control_t& record,
                        const DropImage& image);
void doorsys_write_short(odt::TextBuffer& out, const od_control_t& record,
                         const DropImage& image);

bool callinfo_read(odt::TextLines& in, od_control_t& record, DropImage& image, NamedLine& line);

// Names the caller's line for every remote session; never written back.
bool door32_read(odt::TextLines& in, od_control_t& record, DropImage& image, NamedLine& line);

}  // namespace odk
