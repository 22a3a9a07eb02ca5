// The Expand grid kinds' column tables, one function a kind: its columns'
// headings, alignments, formats and reply fields. Shared by the Expand kinds'
// files only.
#pragma once

#include <vector>

#include "client/views/kavo_kinds.h"

namespace kavo_expand_columns {

std::vector<KavoColumnRow> EDSColumns();
std::vector<KavoColumnRow> EDP2Columns();
std::vector<KavoColumnRow> EDPColumns();
std::vector<KavoColumnRow> EDL2Columns();
std::vector<KavoColumnRow> EDLColumns();
std::vector<KavoColumnRow> EDMCColumns();
std::vector<KavoColumnRow> ELITCPColumns();
std::vector<KavoColumnRow> ELICSMColumns();
std::vector<KavoColumnRow> ELINAMColumns();
std::vector<KavoColumnRow> ELIATMColumns();
std::vector<KavoColumnRow> ELSColumns();
std::vector<KavoColumnRow> ELTTCPColumns();
std::vector<KavoColumnRow> ELTCSMColumns();
std::vector<KavoColumnRow> ELTNCSMColumns();
std::vector<KavoColumnRow> ELTNAMColumns();
std::vector<KavoColumnRow> ELTATMColumns();
std::vector<KavoColumnRow> EPIColumns();
std::vector<KavoColumnRow> EPSColumns();
std::vector<KavoColumnRow> EPTColumns();

}  // namespace kavo_expand_columns
