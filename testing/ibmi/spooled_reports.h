#pragma once
// The printed output of the sample's spooled files, as CPYSPLF CTLCHAR(*FCFC) copies it: one
// record per line, each led by its forms-control character. Deterministic: the same file
// always prints the same report, one page per total page the list shows.
//
// - payroll registers (the QPRINT files of job PAYROLL): amounts with grouping commas and
//   trailing minus signs, a stamp overprinted on a heading line, '0' and '-' spacing;
// - one object listing 132 columns wide (QSYSPRT number 1 of job NIGHTLY);
// - command listings of 80 columns (the other QSYSPRT files);
// - job logs (QPJOBLOG) and short program output (the other QPRINT files).

#include "testing/ibmi/host_library.h"

#include <QByteArray>
#include <QStringList>

namespace ibmi {

QStringList SampleReport(const HostSpooledFile& file);
// The records as the stream file CPYSPLF writes: ISO-8859-1, each ended by CR LF.
QByteArray StreamFileText(const QStringList& records);

} // namespace ibmi
