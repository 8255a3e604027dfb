// Temporary stand-ins while the kit's parts are written; each is replaced by
// the real definition in the doorkit library (linked first).
#include "doorkit/kit.h"
#include "doorkit/dropfiles/formats.h"
#include "doorkit/platform/platform.h"
#include <cstdlib>
// Gives kit functions and ballotry_main weak definitions, so that a program links before the real
// ones exist. The linker prefers an ordinary definition of the same name and reports no duplicate.
// The drop file readers answer false, and the writers and screen functions do nothing.
#define W __attribute__((weak))
namespace odk {
W bool chaintxt_read(odp::TextIn&) { return false; }
W void chaintxt_write(odp::TextOut&) {}
W bool sfdoors_read(odp::TextIn&) { return false; }
W void sfdoors_write(odp::TextOut&) {}
W bool doorsys_read(odp::TextIn&) { return false; }
W void doorsys_write_full(odp::TextOut&) {}
W void doorsys_write_short(odp::TextOut&) {}
W bool callinfo_read(odp::TextIn&) { return false; }
W void store_cursor() {}
W void restore_cursor() {}
W void status_create() {}
W void status_refresh() {}
W void status_help_row() {}
W void chat() {}
W void dos_shell() {}
W void emulator_reset() {}
W void od_emulate(unsigned char) {}
W void info_code_f(unsigned char) {}
W void info_code_k(unsigned char) {}
}
W od_int od_send_file(const char*) { return 0; }
W int od_parse_cmd_line(int, char**) { return 1; }
namespace odp {
// Ends the process, so a run that reaches this one stops at once instead of going on without a
// platform.
W void install_linux_platform() { std::abort(); }
}
W int ballotry_main(int, char**) { return 1; }
