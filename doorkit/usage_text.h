// The kit's part of every door's --help, in one place: od_parse_cmd_line
// prints it, and the tests of the usage take it from here.
#pragma once

namespace odk {

// The kit's options, as --help lists them before the door's own.
inline constexpr const char* kKitOptions =
    "  --line=stdio        the caller is on standard input and output (default)\n"
    "  --line=fd:N         the caller is on inherited descriptor N (socket, terminal)\n"
    "  --line=fd:N,M       the caller is read from descriptor N, written to M (pipes)\n"
    "  --line=/dev/PATH    the caller is on a serial port with a modem\n"
    "  --line=tcp:HOST:PORT\n"
    "                      the door connects to a board's socket door (HOST on\n"
    "                      loopback or in --allow)\n"
    "  --telnet            the line speaks the telnet protocol\n"
    "  --rlogin            the line opens with the rlogin handshake, which names\n"
    "                      the caller: no drop file\n"
    "  --allow=ADDRESS[/BITS],...\n"
    "                      the peers an rlogin line takes (default: loopback);\n"
    "                      local takes a line whose peer cannot be seen\n"
    "  --rlogin-secret=FILE\n"
    "                      the board's secret, the file's first line, sent as\n"
    "                      the rlogin client user name\n"
    "  --minutes=N         an rlogin caller's time in minutes (default 60)\n"
    "  --console=none|tty|/dev/PATH\n"
    "                      where the sysop's screen and keys are (default: this\n"
    "                      terminal in a local session, none in a remote one)\n"
    "  --charset=cp437|utf8|auto\n"
    "                      what the caller's terminal shows (default cp437); auto\n"
    "                      asks the terminal at start-up\n"
    "  --node=N            node number 1 to 36: reads DORINFON.DEF, where N is\n"
    "                      1 to 9, 0 for node 10, a to z for nodes 11 to 36\n"
    "  --board=NAME        the board's name when the drop file gives none\n"
    "  --sysop=NAME        the sysop's name, spelt as the caller's name reads; in\n"
    "                      place of the drop file's (DOOR.SYS and most name none)\n"
    "  --log=FILE          the sysop's log goes to FILE (appended), not to standard\n"
    "                      error or the system log\n";

// The lines that close every door's --help, after the door's own options.
inline constexpr const char* kHelpAndVersion =
    "  -h, --help          shows this text\n"
    "  -V, --version       shows the program's version\n";

}  // namespace odk
