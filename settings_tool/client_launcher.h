// Starts a program in a folder of its own choosing, without a shell.
#pragma once

#include <string>

namespace q7config {

// Starts `program` (no arguments, this process's environment) with `folder` as
// its working folder. A relative program path counts from the current folder.
// Returns the child's process id, or -1 with the reason in `error`.
int StartProgram(const std::string& program, const std::string& folder, std::string* error);

}  // namespace q7config
