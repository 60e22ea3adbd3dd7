/*
 * Holds the text parseOptions() prints for --help and -h, which documents both the options and the
 * control commands. The two lists depend on each other, since many options are passed on as the
 * command of the same name; a change to such a command's arguments changes the option as well. The
 * include matters although the text uses no type from it: a const pointer at namespace scope is
 * private to its source file by default, and the extern declaration in Options.h is what lets
 * parseOptions() link to it.
 */
#include "sim/Options.h"

namespace sim {

// In a raw string, line breaks, indentation and backslashes are printed as they stand. The text
// starts right after the opening parenthesis, so no blank line comes first, and its last line ends
// in a newline because fputs() adds none. fputs() also does no formatting, so a percent sign needs
// no doubling. A closing parenthesis directly followed by a double quote would end the literal
// early; the quoted examples have the quote first. Options and their values are matched in
// parseOptions(), so a new entry here needs its branch or table row there.
const char* const kHelpText = R"(Usage: tkl482-sim [OPTION]...
A virtual TKL482 card reader on a pseudo-terminal. Prints the terminal's device path as the
first line of standard output and serves until SIGTERM or SIGINT.

Line and storage:
  --link PATH          make PATH a symlink to the terminal (removed again on exit and unplug)
  --eeprom FILE        keep the 512-byte EEPROM in FILE (created erased, all FF; every change
                       replaces the file through a temporary file and rename)
  --fsync              also fsync the EEPROM file on every save
  --baud N             store speed N (2400, 4800, 9600, 14400, 19200) in register 209 before
                       powering up; the reader answers only at the speed it powered up with
  --control PATH       serve control commands on a Unix-domain socket at PATH (owner-only)
  --stdin              read control commands from standard input, answers on standard output
  --verbose            trace frames and line events on standard error
  --version            print the version and exit
  -h, --help           print this text and exit

Start-up settings (each equal to the control command of the same name, see below):
  --pace  --write-ms N  --reply-ms N  --busy-ms N  --slow-reply MS  --noise P
  --rom-sn TEXT  --rom-version TEXT  --product TEXT  --card TYPE:SERIAL
  --silent  --nak-write N  --bad-checksum N  --dump-differ N  --dump-stall N
  --do "COMMAND"       run any control command before powering up (repeatable)

Control commands (one per line; every answer is one line, "ok [DATA]" or "err REASON"):
  path                 device path of the terminal
  status               path, power-up speed, line speed, card, pacing, write time
  power-cycle          restart the reader: reads its speed from register 209 again, drops
                       what is being received or sent; answers the new speed
  unplug               close the line (the program's port hangs up; the link is removed)
  plug                 a new terminal at the same link, then power-up; answers its path
  pace on|off          send at wire speed, 10 bits per byte at the power-up speed
  write-ms N           each register write takes N ms before its "A" (the reader reads no
                       command meanwhile)
  reply-ms N           every answer leaves N ms after its command came (commands keep being
                       read meanwhile), like a reader too slow for the program's reply window
  busy-ms N            a busy reader: it works on one command at a time and answers each
                       N ms after taking it, reading no further command meanwhile, so
                       commands sent in the meantime are answered in turn, later still
  slow-reply MS [AFTER [THEN]] | slow-reply off
                       one slow answer: after AFTER (default 0) more answers, the next one
                       takes MS ms more, in turn like busy-ms; with THEN the answer after it
                       takes THEN ms more too (a pause, then the backlog in turn)
  noise P [SEED] | noise off
                       line noise: each byte in either direction gets one random bit flipped
                       with probability P (0.0025 or 1/400); SEED (default 1) makes a run
                       repeatable; flips counts them
  rom-sn TEXT | rom-version TEXT | product TEXT
                       identity in the V answer ("A,ROM-SN,VERSION") and D answer ("A,PRODUCT";
                       the product name and more fields, default TKL-482,00)
  card TYPE SERIAL     present a card: J answers "A" TYPE "," SERIAL (TYPE as two hex digits)
                       and the reader sends SERIAL and the card line end on its serial line;
                       SERIAL "-" leaves the number out (J answers "A" TYPE ",")
  remove               take the card away: J answers "AFF"
  card-end HEX         bytes that end the card line (default 0D0A)
  send HEX             send raw bytes on the line
  get ADDR [COUNT]     EEPROM bytes as hex (ADDR decimal)
  set ADDR HEX         change EEPROM bytes directly (not logged as register writes)
  baud N               store speed N in register 209 (effective at the next power-up)
  writes               addresses (decimal) of the register writes since the last reset-log
  counters             frames, writes, rejected (N answers), dumps, card-reads
  flips                bits flipped by noise since it was last switched on
  reset-log            clear the write list and the counters
Faults: NAME on (until off), NAME off, NAME COUNT (fires COUNT times), NAME alone: what is left.
  silent               ignore received frames as if they never came
  nak-write            answer a register write with N07 without writing
  bad-checksum         send register reads with a wrong checksum
  dump-differ on|off|N [OFFSET]
                       in each pair of dumps the second has the byte at OFFSET (default 10)
                       inverted, so the first read is the true image; counts pairs
  dump-stall on|off|N [MS [AT]]
                       pause a dump after AT bytes (default 256) for MS ms (default 1000)
  stuck-byte ADDR HEX | stuck-byte off
                       a worn cell: store byte HEX at ADDR (decimal), then acknowledge
                       register writes to ADDR with "A" without changing it

Commands that take no arguments (V, J) answer N01 when anything follows the letter; X (the
loader, not modelled) is refused with N01 too.
Error answers of the reader: N01 unknown command, N02 malformed command, N03 address beyond
511, N04 wrong command checksum, N05 the EEPROM file could not be saved, N07 write not done
(injected by nak-write).
)";

} // namespace sim
