// The result stream of a run ("bio.tab"): opened at start, one whole report after another,
// closed on every way out, with what went wrong said to the person.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "platform/machine/dos_file.h"
#include "platform/machine/machine.h"

namespace app {

// What went wrong with the file is remembered, so the run can say so when it ends: a failed
// write with its own reason, a run ended while the file would take no more, and a file that
// lost its name (deleted with its folder, say) and so every report with it. A report that does
// not reach the file whole is taken out of it again and the person is told at once.
class ResultFile {
  public:
    static constexpr const char* name = "bio.tab";

    explicit ResultFile(pc::Machine& machine) : machine_(machine), file_(machine) {}

    // Creates or empties the file. Binary: the report writer puts CR LF itself.
    bool open() { return file_.create(name); }
    std::FILE* stream() const { return file_.stream(); }

    // After each report: hands it to the system; one that did not reach the file whole is cut
    // off again and the host tells the person why, while the run goes on.
    void end_report();
    // After each report's chart: is the file still somewhere anyone can read it?
    void check_name() {
        if (file_.stream() && !file_.still_named()) unnamed_ = true;
    }

    // The problem to tell at the end of the run ("biorhythm: ...", a line), or an empty text;
    // closes the file.
    std::string close();
    std::optional<int> interrupted_by() const { return file_.interrupted_by(); }
    int error() const { return file_.error(); }

    // `what` (untranslated, its %s the file's name and then the reason) with the reason of
    // `error`, in the user's language.
    static std::string file_problem(const char* what, int error);

  private:
    pc::Machine& machine_;
    pc::DosFile file_;
    bool unnamed_ = false;
};

}  // namespace app
