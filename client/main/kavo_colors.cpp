// Colour texts of the settings file: a colour name ("clRed"), "$" and
// hexadecimal digits of 0x00BBGGRR, or a decimal number.
#include "client/main/kavo_form.h"

namespace {
struct Named {
  const char* Name;
  int Value;
};
const Named kColors[] = {
    {"clBlack", 0x000000},   {"clMaroon", 0x000080},  {"clGreen", 0x008000},     {"clOlive", 0x008080},
    {"clNavy", 0x800000},    {"clPurple", 0x800080},  {"clTeal", 0x808000},      {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},  {"clRed", 0x0000FF},     {"clLime", 0x00FF00},      {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},    {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},      {"clWhite", 0xFFFFFF},
    {"clNone", 0x1FFFFFFF},  {"clDefault", 0x20000000}, {"clBtnFace", int(0x8000000F)},
    {"clWindowText", int(0x80000008)}, {"clWindow", int(0x80000005)},
};
}  // namespace

// The names are tried first, in any case, then the two number forms. Text that is neither, an
// empty one included, gives def.
int KavoColorFromText(const QString& text, int def) {
  QString t = text.trimmed();
  for (const Named& n : kColors)
    if (t.compare(n.Name, Qt::CaseInsensitive) == 0) return n.Value;
  // Hexadecimal is read unsigned, because "$8000000F" is too large for a signed int; the cast then
  // gives the negative value that clBtnFace has in the table.
  bool ok = false;
  int v;
  if (t.startsWith('$'))
    v = int(t.mid(1).toUInt(&ok, 16));
  else
    v = t.toInt(&ok);
  return ok ? v : def;
}

QString KavoColorToText(int value) {
  for (const Named& n : kColors)
    if (n.Value == value) return n.Name;
  // The cast to uint keeps a minus sign out of the text. 0x0080FF has no name and becomes
  // "$000080FF".
  return "$" + QString::number(uint(value), 16).toUpper().rightJustified(8, '0');
}
