// Starting the programs of an installation: no shell, arguments as given,
// the default SIGPIPE handling restored in the child.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "updater/update_error.hpp"

namespace zarvo {

enum class ChildStreams {
  inherit,        // the shell's own standard streams
  capture_stdout, // standard output collected, the rest inherited
  feed_stdin,     // standard input, output and error on pipes
};

struct ChildResult {
  int status = -1;  // exit status, -1 when ended by a signal
  std::string output;
};

// Runs argv[0] (found on PATH) and waits.  With feed_stdin, `input` is written
// to its standard input, which is then closed; its output is read and dropped.
// The buffers that held secret input are not kept.
UpdateResult<ChildResult> run_child(const std::vector<std::string>& argv, ChildStreams streams,
                                    std::string_view input = {});

}  // namespace zarvo
