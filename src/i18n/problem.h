// How the program tells a problem: one line on standard error, "biorhythm: " first, with any
// text from outside made safe to print; and the statuses a run ends with.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace i18n {

// What a run's exit status says.
namespace exit_status {
inline constexpr int done = 0;
// A request refused, a file that could not be written, no terminal or display to run on.
inline constexpr int failed = 1;
// A malformed command line.
inline constexpr int malformed = 2;
// A fault of the program's own (sysexits' EX_SOFTWARE).
inline constexpr int internal = 70;
// A run ended by a signal ends with 128 and the signal's number, as a shell says it.
constexpr int of_signal(int signal) { return 128 + signal; }
}  // namespace exit_status

// The longest piece of outside text a message quotes, in bytes.
inline constexpr size_t longest_quoted = 200;

// Text from outside the program (an argument, a name, the environment, a file name) as a message
// may show it: every control byte (C0, DEL, the C1 characters) and every byte that is not
// UTF-8 written as \xHH, so that it can neither move a terminal's cursor nor set its title; and
// cut between characters after `longest` bytes, "..." saying so.
std::string outside(std::string_view text, size_t longest = longest_quoted);

// "biorhythm: " + `line` + the line's end (which `line` may already carry).
std::string problem_line(std::string_view line);

// problem_line(line) on standard error.
void tell(std::string_view line);

}  // namespace i18n
