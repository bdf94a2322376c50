#pragma once
// The CL command parser lives in testing/ibmi, shared by the TN5250 host's command line and
// the FTP host's remote commands.

#include "testing/ibmi/cl_command.h"

namespace host5250 {
using ibmi::ClCommand;
using ibmi::ParseClCommand;
} // namespace host5250
