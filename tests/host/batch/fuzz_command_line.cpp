// Fuzz target: any command line (arguments between NUL bytes) is read without a fault; what a
// malformed one is told is one printable line of sane length; an accepted report holds the
// field's 24 characters, and a request the form accepts is reported and charted.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/single_request.h"
#include "calendar/calendar.h"
#include "host/batch/batch_host.h"
#include "host/batch/command_line.h"
#include "platform/machine/machine.h"

namespace {

// Cuts the input into arguments, parses them and takes an accepted request through the form's
// refusals to a finished report and chart. Malformed lines go to check_problem, and other kinds
// end at once. The dates travel as plain numbers until refusal_of_given has passed them; only then
// does held make calendar dates. A broken rule calls std::abort, which the fuzzer records as a
// crash.
app::GivenDate given(const host::batch::DateArgument& d) {
    return app::GivenDate{d.day, d.month, d.year};
}

void check_problem(std::string_view problem) {
    if (problem.empty() || problem.size() > 1200) std::abort();
    for (const char c : problem) {
        // Plain char may be signed, and then UTF-8 bytes from 0x80 up would be negative and fail
        // the test for control characters.
        const auto b = static_cast<uint8_t>(c);
        if (b < 0x20 || b == 0x7F) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> arguments;
    // The bound is inclusive so that a trailing NUL yields a last empty argument: "a\0" gives "a"
    // and "".
    for (size_t at = 0; at <= input.size();) {
        size_t end = input.find('\0', at);
        if (end == std::string_view::npos) end = input.size();
        arguments.push_back(input.substr(at, end - at));
        at = end + 1;
    }
    // The loop makes one empty argument of empty input; clearing it tries the line with no
    // arguments.
    if (input.empty()) arguments.clear();
    const host::batch::CommandLine line = host::batch::parse_command_line(arguments);
    using Kind = host::batch::CommandLine::Kind;
    if (line.kind == Kind::malformed) {
        check_problem(line.problem);
        return 0;
    }
    if (line.kind != Kind::report) return 0;
    const host::batch::ReportRequest& request = line.request;
    if (request.name.size() != 24) std::abort();
    const app::GivenDate given_birth = given(request.birth);
    const app::GivenDate given_start = given(request.start);
    const app::GivenDate given_end = given(request.end);
    if (!app::refusal_of_given(given_birth, given_start, given_end).empty()) return 0;
    const calendar::Date birth = app::held(given_birth);
    const calendar::Date start = app::held(given_start);
    const calendar::Date end = app::held(given_end);
    pc::Machine machine(pc::Machine::Options{.mouse_driver = false});
    host::batch::BatchHost host;
    machine.set_host(&host);
    std::FILE* stream = std::fopen("/dev/null", "w");
    if (!stream) return 0;
    app::make_single_report(machine, nullptr, request.name.c_str(), birth, start, end, stream);
    std::fclose(stream);
    // host is destroyed before machine, so the machine must let go of it first.
    machine.set_host(nullptr);
    if (host.chart_png().empty()) std::abort();
    return 0;
}
