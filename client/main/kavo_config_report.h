// The configuration report ("Save Config Info to File"): a plain text file
// of the monitored system, this PC, the client's settings, the CPUs, the
// monitor server's configuration and resources, its listeners, history
// databases and spooler processes, the client's request tables and buffers,
// and the client's settings file and crash log. Lines end with CR LF.
#pragma once

#include <QString>

// A section rule: the name, then "-" up to 79 characters.
QString KavoReportRule(const QString& name);
// A value line: the 30-character label, then the value.
QString KavoReportLine(const QString& label, const QString& value);
// A line of the CPU section: the number right-aligned in 2, then the
// description, type, model, memory size and free memory blank-filled and
// cut under the heading's words, and the memory pressure.
QString KavoReportCpuLine(int cpu, const QString& description, const QString& type, const QString& model,
                          const QString& memory, const QString& free, const QString& pressure);
// A line of the TCP/IP section (row from 1).
QString KavoReportTcpLine(int row, const QString& name, const QString& port);
// A line of the spooler section; label "Spooler" or "SpoolerPlus" (row from 1).
QString KavoReportSpoolerLine(const QString& label, int row, const QString& name, const QString& found);

extern const char* const kKavoReportCpuHeading;
extern const char* const kKavoReportTcpHeading;
extern const char* const kKavoReportSpoolerHeading;

// The PC's memory from a meminfo file (sizes in bytes); ok false when it
// cannot be read.
struct KavoPcMemory {
  bool ok = false;
  qint64 Total = 0, Available = 0, SwapTotal = 0, SwapFree = 0;
};
KavoPcMemory KavoReadPcMemory(const QString& meminfo = "/proc/meminfo");
