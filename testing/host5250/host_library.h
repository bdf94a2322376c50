#pragma once
// The in-memory host library lives in testing/ibmi, where the TN5250 and FTP hosts both link
// it; the TN5250 host's programs and scenarios know its types under their own namespace.

#include "testing/ibmi/host_library.h"

namespace host5250 {
using ibmi::HostLibrary;
using ibmi::HostMember;
using ibmi::HostSourceFile;
using ibmi::HostSourceLine;
using ibmi::HostSpooledFile;
} // namespace host5250
