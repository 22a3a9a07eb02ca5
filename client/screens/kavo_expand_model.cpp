// The Expand network diagram's model, without widgets.
#include "client/screens/kavo_expand_model.h"

#include <algorithm>

#include "client/platform/kavo_ini.h"

namespace {

// KAVO.ini keeps colours as the client stores them (0x00BBGGRR).
int ToStored(KavoRgb c) { return int(KavoRed(c) | (KavoGreen(c) << 8) | (KavoBlue(c) << 16)); }
// Converting to unsigned first keeps the shifts well defined for a negative setting, and the masks
// drop anything above the low 24 bits. Stored 0x0000FF gives red 255, that is 0xFF0000 in KavoRgb.
KavoRgb FromStored(int v) {
  const auto u = uint32_t(v);
  return KavoRgbOf(int(u & 0xff), int((u >> 8) & 0xff), int((u >> 16) & 0xff));
}

// Pads to at least three digits and never cuts: 7 gives "007", 1234 stays "1234".
QString Three(int n) { return QString::number(n).rightJustified(3, '0'); }

// trunc(v x ratio / 10) for the diagram's whole-number scaling.
int Scaled(int v, int ratio) { return int(qint64(v) * ratio / 10); }

}  // namespace

// The whole trimmed text must be a number: " 12 " gives 12, while "12a", "1,200" and an empty text
// give def.
int KavoExpandNumber(const QString& text, int def) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  return ok ? v : def;
}

// Unlike KavoExpandNumber this accepts grouped digits: "1,234" gives 1234. Text that is empty, not
// numeric or too large for 64 bits counts as 0, so it adds nothing to a sum.
qint64 KavoExpandFigure(const QString& text) {
  QString t = text;
  t.remove(',');
  bool ok = false;
  const qint64 v = t.trimmed().toLongLong(&ok);
  return ok ? v : 0;
}

// The sign is put back after grouping so that it is not counted as a digit. With 1234567 the
// commas go in at 4 and then at 1, giving "1,234,567"; 999 starts at 0 and gets none.
QString KavoThousands(qint64 v) {
  QString digits = QString::number(v < 0 ? -v : v);
  for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, ',');
  return v < 0 ? "-" + digits : digits;
}

// Each matching row is counted for the end that reported it: a when Origin is Lo, b when Origin is
// Hi. The pair matches in either order. Net is not looked at, so the rows must already belong to
// one network.
KavoExpandPathLook KavoExpandPathRule(const std::vector<KavoExpandPathRow>& rows, int m, int M) {
  // Tally of one end's reports: p paths, u paths up, L lines, U lines up, and D set once a path is
  // reported as not fully up.
  struct Side {
    int p = 0, u = 0, L = 0, U = 0;
    bool D = false;
  } a, b;
  for (const KavoExpandPathRow& r : rows) {
    if (!((r.Lo == m && r.Hi == M) || (r.Lo == M && r.Hi == m))) continue;
    Side* s = r.Origin == r.Lo ? &a : r.Origin == r.Hi ? &b : nullptr;
    // A row whose Origin is neither end belongs to no side and is left out of the counts.
    if (!s) continue;
    ++s->p;
    s->L += r.Lines;
    switch (r.Flag) {
      case 0:
        ++s->u;
        s->U += r.Lines;
        break;
      case 1: s->D = true; break;
      case 2:
      case 3:
        s->D = true;
        ++s->u;
        s->U += r.Lines - r.Down - r.NotC;
        break;
      default: break;
    }
  }
  KavoExpandPathLook k;
  // A down connector is dashed and has a fixed width, whatever its number of lines. No path is up,
  // so the totals are also the numbers that are down.
  auto down = [&k](const Side& s) {
    k.List = 2;
    k.Style = 2;
    k.Width = 4;
    k.States = "DOWN All Paths(" + QString::number(s.p) + ") and Lines(" + QString::number(s.L) + ") are DOWN";
  };
  // Down is tested before degraded because flag 1 sets D as well. One end with rows and no path up
  // is enough, even if the other end reports all up. The p > 0 test keeps an end without rows from
  // counting as down.
  if (a.p > 0 && a.u == 0) {
    down(a);
  } else if (b.p > 0 && b.u == 0) {
    down(b);
  } else if (a.D || b.D) {
    // If one end alone is degraded, its figures are shown. If both are, the end with more paths up
    // is taken, and b on a tie.
    const Side& s = a.D && !b.D ? a : !a.D && b.D ? b : (b.u < a.u ? a : b);
    k.List = 1;
    k.Style = 1;
    k.Width = std::max(a.L + 1, 2);  // the orange width counts side A's lines
    k.States = "DEGRADED Paths up=" + QString::number(s.u) + "/" + QString::number(s.p) +
               " Lines up=" + QString::number(s.U) + "/" + QString::number(s.L);
  } else {
    // With rows from one end only, its higher u makes it the source of the text. Without any
    // matching rows both tallies are zero, and the result is green, width 2, "UP All Paths(0) and
    // Lines(0) are UP".
    const Side& s = b.u < a.u ? a : b;
    k.List = 0;
    k.Style = 1;
    // One more than the number of lines, at least 2: three lines give width 4.
    k.Width = std::max(s.L + 1, 2);
    k.States = "UP All Paths(" + QString::number(s.u) + ") and Lines(" + QString::number(s.U) + ") are UP";
  }
  return k;
}

// Sums the rows of each direction separately, so several lines between two systems add up. Rows of
// 1,200 and 300 bytes from left to right and none back give ">> 1,500 byte/sec 0 <<". Either
// output pointer may be null.
void KavoExpandRateLabels(const std::vector<KavoExpandRateRow>& rows, const QString& net, int left, int right,
                          QString* bytes, QString* frames) {
  qint64 bl = 0, br = 0, fl = 0, fr = 0;
  for (const KavoExpandRateRow& r : rows) {
    if (r.Net.trimmed() != net.trimmed()) continue;
    if (r.Origin == left && r.Dest == right) {
      bl += KavoExpandFigure(r.Bytes);
      fl += KavoExpandFigure(r.Frames);
    } else if (r.Origin == right && r.Dest == left) {
      br += KavoExpandFigure(r.Bytes);
      fr += KavoExpandFigure(r.Frames);
    }
  }
  if (bytes) *bytes = ">> " + KavoThousands(bl) + " byte/sec " + KavoThousands(br) + " <<";
  if (frames) *frames = ">> " + KavoThousands(fl) + " frame/sec " + KavoThousands(fr) + " <<";
}

// ------------------------------------------------------------ model

TKavoExpandModel::TKavoExpandModel() { UT_Con_Color_Init(); }

// The position in Networks is also the first index into Sys and is stored in the Net fields, so
// names must not be removed or reordered while boxes or connectors exist. The comparison is
// case-sensitive after trimming. At kNets names a new one gets -1.
int TKavoExpandModel::NetIndex(const QString& name, bool append) {
  const QString n = name.trimmed();
  int i = int(Networks.indexOf(n));
  if (i >= 0) return i;
  if (!append || Networks.size() >= kNets) return -1;
  Networks << n;
  return int(Networks.size()) - 1;
}

// Blue holds the entry's own index, so a colour alone tells its list and slot: (255, 128, 7) is
// Orange[7]. Put and ColorEntry rely on this. Calling it again drops every reservation.
void TKavoExpandModel::UT_Con_Color_Init() {
  for (int i = 0; i < kColors; ++i) {
    Green[size_t(i)] = Con_Color_def{false, QString(), -1, -1, -1, -1, KavoRgbOf(0, 128, i)};
    Orange[size_t(i)] = Con_Color_def{false, QString(), -1, -1, -1, -1, KavoRgbOf(255, 128, i)};
    Red[size_t(i)] = Con_Color_def{false, QString(), -1, -1, -1, -1, KavoRgbOf(255, 0, i)};
  }
}

// A connection is known by network, first and second; dest and origin are recorded but not
// compared. Asking again for the same list returns the same colour.
KavoRgb TKavoExpandModel::ColorGet(std::array<Con_Color_def, kColors>& list, const QString& net, int dest,
                                   int origin, int second, int first) {
  const QString n = net.trimmed();
  for (const Con_Color_def& e : list)
    if (e.InUse && e.Net == n && e.First == first && e.Second == second) return e.Color;
  // A connection that changes state gives up its entry in the other lists first, so it holds one
  // colour at a time. Put resets fields in place and moves no entries, so calling it inside this
  // loop is sound.
  for (auto* other : {&Green, &Orange, &Red}) {
    if (other == &list) continue;
    for (const Con_Color_def& e : *other)
      if (e.InUse && e.Net == n && e.First == first && e.Second == second) UT_Con_Color_Put(e.Color);
  }
  for (Con_Color_def& e : list)
    if (!e.InUse) {
      e.InUse = true;
      e.Net = n;
      e.Dest = dest;
      e.Origin = origin;
      e.First = first;
      e.Second = second;
      return e.Color;
    }
  // With all kColors entries taken, the caller shares the first entry's colour and no reservation
  // is recorded.
  return list[0].Color;
}

KavoRgb TKavoExpandModel::UT_Con_Color_Get_Green(const QString& net, int dest, int origin, int second, int first) {
  return ColorGet(Green, net, dest, origin, second, first);
}
KavoRgb TKavoExpandModel::UT_Con_Color_Get_Orange(const QString& net, int dest, int origin, int second, int first) {
  return ColorGet(Orange, net, dest, origin, second, first);
}
KavoRgb TKavoExpandModel::UT_Con_Color_Get_Red(const QString& net, int dest, int origin, int second, int first) {
  return ColorGet(Red, net, dest, origin, second, first);
}

// Finds the list from red and green and the slot from blue, then frees that entry. A colour from
// outside the lists, such as the black of a new connector, is ignored.
void TKavoExpandModel::UT_Con_Color_Put(KavoRgb c) {
  const int b = KavoBlue(c);
  // Blue must be below kColors before it can serve as an index.
  if (c == kKavoClNone || b >= kColors) return;
  std::array<Con_Color_def, kColors>* list = nullptr;
  if (KavoRed(c) == 255 && KavoGreen(c) == 0) list = &Red;
  else if (KavoRed(c) == 255 && KavoGreen(c) == 128) list = &Orange;
  else if (KavoRed(c) == 0 && KavoGreen(c) == 128) list = &Green;
  if (!list) return;
  Con_Color_def& e = (*list)[size_t(b)];
  e.InUse = false;
  e.Net.clear();
  // Color is deliberately not reset here: it encodes the slot and must stay as Init set it.
  e.First = e.Second = e.Dest = e.Origin = -1;
}

// Reduces a colour to the base colour of its list by dropping the index: (0, 128, 12) gives (0,
// 128, 0). Blue is not range-checked here; ColorEntry does that itself.
KavoRgb TKavoExpandModel::UT_Con_Color(KavoRgb c) {
  if (c == kKavoClNone) return kKavoClNone;
  if (KavoRed(c) == 255 && KavoGreen(c) == 0) return KavoRgbOf(255, 0, 0);
  if (KavoRed(c) == 255 && KavoGreen(c) == 128) return KavoRgbOf(255, 128, 0);
  if (KavoRed(c) == 0 && KavoGreen(c) == 128) return KavoRgbOf(0, 128, 0);
  return kKavoClNone;
}

// The entry returned may be free, so a caller has to look at InUse. The pointer refers to the
// model's own array.
const Con_Color_def* TKavoExpandModel::ColorEntry(KavoRgb c) const {
  const int b = KavoBlue(c);
  if (b >= kColors) return nullptr;
  const KavoRgb kind = UT_Con_Color(c);
  if (kind == KavoRgbOf(255, 0, 0)) return &Red[size_t(b)];
  if (kind == KavoRgbOf(255, 128, 0)) return &Orange[size_t(b)];
  if (kind == KavoRgbOf(0, 128, 0)) return &Green[size_t(b)];
  return nullptr;
}

// Takes the first slot whose top left and bottom right corners both lie outside the existing
// boxes, edges included. Boxes are taken as 100 x 110 at their current X and Y, and invisible ones
// count too. With no free slot the answer is 0, 0.
void TKavoExpandModel::S_GetLoc(int* left, int* top) const {
  auto overlaps = [this](int l, int t) {
    for (const auto& net : Sys)
      for (const Ctrl_Expand_Sys_def& s : net) {
        if (!s.HasBox) continue;
        auto in = [&s](int x, int y) { return x >= s.X && x <= s.X + 100 && y >= s.Y && y <= s.Y + 110; };
        if (in(l, t) || in(l + 100, t + 110)) return true;
      }
    return false;
  };
  // Seven slots to a row, rows downwards; between neighbours room for the
  // connector and its text, and every other slot half a row lower, so that
  // a connector that skips a slot passes beside the box between.
  for (int i = 0; i < kSystems; ++i) {
    // For i = 8 this is column 1 of row 1: left 300 + 10 = 310, top 240 + 10 + 100 = 350.
    const int l = (i % 7) * kSlotWidth + 10, t = (i / 7) * kSlotHeight + 10 + (i % 7 % 2) * kSlotStagger;
    if (!overlaps(l, t)) {
      *left = l;
      *top = t;
      return;
    }
  }
  *left = 0;
  *top = 0;
}

// Rounds down to tens, then applies the minimum of 10, then the far edge. A top of 2957 with
// height 110 becomes 2950 and then 2880, as 2950 + 120 passes 3000.
void TKavoExpandModel::Snap(int* left, int* top, int w, int h, int parent_w, int parent_h) {
  *top -= *top % 10;
  *left -= *left % 10;
  *top = std::max(*top, 10);
  *left = std::max(*left, 10);
  // The far limit comes last and so wins over the minimum. Its result need not be a multiple of
  // 10: a width of 125 can end at left 2865.
  if (*top + h + 10 > parent_h) *top = parent_h - h - 10;
  if (*left + w + 10 > parent_w) *left = parent_w - w - 10;
}

// The order of the ends is part of the name: 5 and 12 on NETA give "ED_Con_005_012_NETA", 12 and 5
// another name.
QString TKavoExpandModel::ConName(int first, int second, const QString& net) {
  return "ED_Con_" + Three(first) + "_" + Three(second) + "_" + net.trimmed();
}

QString TKavoExpandModel::SysSection(int nbr, const QString& net) {
  return "ExpSys-" + QString::number(nbr) + "-" + net.trimmed();
}

QString TKavoExpandModel::ConnectedSection() const { return QString("ExpSystem-" + SystemName).replace('_', '-'); }

void TKavoExpandModel::PictureSize(int kind, int* w, int* h) {
  switch (kind) {
    case 1:
    case 2: *w = 60, *h = 44; break;
    case 3: *w = 40, *h = 56; break;
    case 4: *w = 48, *h = 56; break;
    default: *w = 56, *h = 48; break;
  }
}

// Centres the picture across the 100-wide box and within a 75-high band that starts 7 down. Kind 5
// is 56 x 48, so top is 27 / 2 + 7 = 20 and left is 50 - 28 = 22.
void TKavoExpandModel::PicturePlace(int kind, int* top, int* left, int* w, int* h) {
  PictureSize(kind, w, h);
  *top = (75 - *h) / 2 + 7;
  *left = 50 - *w / 2;
}

int TKavoExpandModel::ReadInt(const QString& section, const QString& key, int def) const {
  return Ini ? Ini->ReadInteger(section, key, def) : def;
}
bool TKavoExpandModel::ReadBool(const QString& section, const QString& key, bool def) const {
  return Ini ? Ini->ReadBool(section, key, def) : def;
}

// Sets the unscaled place, which later scaling starts from, and the scaled one for factor x. A
// kind outside 1 to 5 loads picture 5. PicWanted and PicShown are left to the caller.
void TKavoExpandModel::LoadPicture(Ctrl_Expand_Sys_def& s, int kind, double x) {
  s.Picture = kind >= 1 && kind <= 5 ? kind : 5;
  PicturePlace(s.Picture, &s.PicTop, &s.PicLeft, &s.PicWidth, &s.PicHeight);
  s.PY = int(s.PicTop * x);
  s.PX = int(s.PicLeft * x);
  s.PW = int(s.PicWidth * x);
  s.PH = int(s.PicHeight * x);
}

// The boxes live in a fixed array, so the pointer stays valid as long as the model, but S_Delete
// and Clear reset what it points to.
Ctrl_Expand_Sys_def* TKavoExpandModel::Box(const QString& box_name) {
  for (auto& net : Sys)
    for (Ctrl_Expand_Sys_def& s : net)
      if (s.HasBox && s.BoxName == box_name) return &s;
  return nullptr;
}

// The pointer goes into the vector Con, so do not keep it across UT_Expand_Connect_Add or Clear.
Ctrl_Expand_Con_def* TKavoExpandModel::Connector(const QString& name) {
  for (Ctrl_Expand_Con_def& c : Con)
    if (c.Exists && c.Name == name) return &c;
  return nullptr;
}

// Returns false for a number out of range, a full network list or a box that already exists, which
// is then left as it was. Otherwise settings override the defaults and the diagram is refreshed.
bool TKavoExpandModel::UT_Expand_System_Add(int nbr, const QString& network) {
  if (nbr < 0 || nbr >= kSystems) return false;
  const QString net = network.trimmed();
  const int idx = NetIndex(net, true);
  if (idx < 0) return false;
  int left = 0, top = 0;
  // The place is looked for before HasBox is set. Afterwards the new box, still at 0, 0, would
  // itself block the first slot at 10, 10.
  S_GetLoc(&left, &top);
  const QString name = "ED_Sys_" + QString::number(nbr) + "_" + net;
  if (Box(name)) return false;
  Ctrl_Expand_Sys_def& s = Sys[size_t(idx)][size_t(nbr)];
  s.InUse = false;
  if (!s.HasBox) {
    s.HasBox = true;
    s.Visible = false;
    s.BoxName = name;
    s.BoxCaption = s.NetName.isEmpty() ? "Sys #" + QString::number(nbr)
                                       : "Sys #" + QString::number(nbr) + " on " + net + " Network";
    s.W = 100;
    s.H = 110;
    s.FontSize = 8;
    s.Bold = true;
    s.Background = 0;
  }
  const QString sec = SysSection(nbr, net);
  s.Y = ReadInt(sec, "LocTop", top);
  s.X = ReadInt(sec, "LocLeft", left);
  s.BoxBorder = Ini && Ini->KeyExists(sec, "Color") ? FromStored(ReadInt(sec, "Color", 0)) : 0;
  const int kind = ReadInt(sec, "Picture", 5);
  const bool hidden = ReadBool(sec, "Hidden", false);
  s.Top = s.Y;
  s.Left = s.X;
  LoadPicture(s, kind, 1.0);
  s.Nbr = nbr;
  s.Net = idx;
  s.NetName = net;
  s.Caption = s.BoxCaption;
  s.Type.clear();
  s.Accessible.clear();
  s.Border = s.BoxBorder;
  // Keeps the number as read, even one outside 1 to 5, while Picture holds the kind really loaded.
  s.PicWanted = s.PicShown = kind;
  s.Hidden = hidden;
  // Must precede the display call, which passes over records not in use. During a drag that call
  // does nothing, yet the system has been added.
  s.InUse = true;
  UT_Expand_Display_Diagram();
  return true;
}

// Works on a copy of the record: Net and Nbr pick the box, and the other values go to the box's
// side. The table's own Caption, Border and Hidden do not change here.
void TKavoExpandModel::UT_Expand_System_Alter(Ctrl_Expand_Sys_def rec) {
  if (!rec.InUse || rec.Net < 0 || rec.Net >= kNets || rec.Nbr < 0 || rec.Nbr >= kSystems) return;
  Ctrl_Expand_Sys_def& s = Sys[size_t(rec.Net)][size_t(rec.Nbr)];
  if (!s.HasBox) return;
  const double x = TrackPos / 10.0;
  // For a hidden system just the grid is told; making the box invisible is left to the display
  // methods, which read the table's Hidden.
  if (rec.Hidden) {
    if (TellGrid) TellGrid(rec.NetName, rec.Nbr, "YES");
    return;
  }
  if (s.BoxCaption != rec.Caption.trimmed()) s.BoxCaption = rec.Caption.trimmed();
  if (s.BoxBorder != rec.Border) s.BoxBorder = rec.Border;
  // Anything but exactly "T" gives the tinted background, including the empty text that
  // UT_Expand_System_Add leaves.
  const KavoRgb bg = rec.Accessible != "T" ? KavoRgbOf(255, 125, 125) : 0;
  if (s.Background != bg) s.Background = bg;
  // The table's picture shown stays as it was (the routine has a copy), so a
  // later call whose picture wanted differs loads the picture again.
  if (rec.PicWanted != rec.PicShown && rec.PicWanted >= 1 && rec.PicWanted <= 5) LoadPicture(s, rec.PicWanted, x);
  if (TellGrid) TellGrid(rec.NetName, rec.Nbr, "NO");
}

// A repeated pair is ignored, but (5, 12) and (12, 5) are two connectors. The system numbers are
// stored unchecked; the display methods check their range. The connector stays invisible until the
// next display pass.
void TKavoExpandModel::UT_Expand_Connect_Add(const QString& network, int first, int second) {
  const QString net = network.trimmed();
  for (const Ctrl_Expand_Con_def& c : Con)
    if (c.InUse && c.First == first && c.Second == second && c.NetName == net) return;
  const int idx = NetIndex(net, true);
  if (idx < 0) return;
  Ctrl_Expand_Con_def c;
  c.Net = idx;
  c.First = first;
  c.Second = second;
  c.NetName = net;
  c.Name = ConName(first, second, net);
  c.Exists = true;
  c.Visible = false;
  c.Hint = "inuse";
  c.Color = 0;
  c.Tag = c.LineWidth = 2;
  c.ArrowSize = 20;
  c.FontSize = 8;
  c.Style = 1;
  c.InUse = true;
  Con.push_back(c);
}

// Changes the first connector that matches and stops there. Empty, zero or "no colour" fields of
// the request mean "leave as it is".
void TKavoExpandModel::UT_Expand_Connect_Alter(Connect_Alter_def req) {
  const QString net = req.Net.trimmed();
  NetIndex(net, true);
  for (Ctrl_Expand_Con_def& c : Con) {
    if (!c.InUse || c.NetName != net) continue;
    // 999 stands for "whatever the other end is", with First at either end. A request of First 12,
    // Second 999 meeting the connector (5, 12) is rewritten to 5, 12 and so passes the test below.
    if (req.Second == 999 && (c.First == req.First || c.Second == req.First)) {
      req.First = c.First;
      req.Second = c.Second;
    }
    if (c.First != req.First || c.Second != req.Second) continue;
    // Revives a connector that S_DeleteAll had marked, so that the next display pass can show it
    // again.
    c.Hint = "inuse";
    auto label = [](QString& field, const QString& v) {
      if (!v.trimmed().isEmpty() && field != v.trimmed()) field = v.trimmed();
    };
    label(c.BytesLabel, req.Bytes);
    label(c.FramesLabel, req.Frames);
    label(c.StatesLabel, req.States);
    // The caption comes from the stored label, so the mode can change without sending the text
    // again. A mode not listed keeps the caption.
    if (req.Mode == "S") c.Caption = c.StatesLabel;
    else if (req.Mode == "B") c.Caption = c.BytesLabel;
    else if (req.Mode == "F") c.Caption = c.FramesLabel;
    else if (req.Mode == "-") c.Caption.clear();
    if (req.New != kKavoClNone && req.New != req.Current) c.Color = req.New;
    // Tag keeps the unscaled width from which UT_Expand_Diagram_Resize works out line and arrow.
    // Width 4 gives arrow size 40 at full scale.
    if (req.Width != 0 && req.Width != c.Tag) {
      c.Tag = req.Width;
      c.LineWidth = req.Width;
      c.ArrowSize = req.Width * 10;
    }
    if (req.Style == 1 || req.Style == 2) c.Style = req.Style;
    return;
  }
}

// Connectors are hidden, not removed. The reset record is no longer in use, which keeps them
// hidden in later display passes until the system is added again.
void TKavoExpandModel::S_Delete(int nbr, const QString& network) {
  const QString net = network.trimmed();
  if (nbr < 0 || nbr >= kSystems) return;
  const int idx = int(Networks.indexOf(net));
  if (idx < 0) return;
  for (Ctrl_Expand_Con_def& c : Con)
    if (c.Exists && (c.First == nbr || c.Second == nbr)) c.Visible = false;
  Ctrl_Expand_Sys_def& s = Sys[size_t(idx)][size_t(nbr)];
  s = Ctrl_Expand_Sys_def();
  s.Border = KavoRgbOf(0, 0, 255);
}

// The connectors stay in Con. Those that a later UT_Expand_Connect_Alter reaches become "inuse"
// again, and the rest stay hidden.
void TKavoExpandModel::S_DeleteAll() {
  for (Ctrl_Expand_Con_def& c : Con)
    if (c.Exists) {
      c.Visible = false;
      c.Hint = "NOT_inuse";
    }
}

// Networks stays, so network indices keep their meaning, and so do the colour reservations. CurNbr
// -1 stands for no current system.
void TKavoExpandModel::Clear() {
  Con.clear();
  for (auto& net : Sys)
    for (Ctrl_Expand_Sys_def& s : net) s = Ctrl_Expand_Sys_def();
  CurNbr = -1;
}

void TKavoExpandModel::UT_Expand_Display_Diagram() {
  if (Dragging) return;
  if (ConnectedOnly) UT_Expand_Display_ConnectedOnly();
  else UT_Expand_Display_All();
  // With all false, this scales the boxes that are not visible and the visible connectors; visible
  // boxes keep their geometry.
  UT_Expand_Diagram_Resize(TrackPos, false);
}

// Fetches a box's layout as it goes from invisible to visible. Missing keys fall back on the box's
// own state when box_defaults is set, otherwise on the record.
void TKavoExpandModel::BringIn(Ctrl_Expand_Sys_def& s, const QString& sec, double x, bool box_defaults) {
  const int top = ReadInt(sec, "LocTop", box_defaults ? s.Y : s.Top);
  // The key is unscaled, so it is scaled for the comparison: LocTop 200 at factor 0.5 matches a Y
  // of 100, and nothing changes.
  if (int(top * x) != s.Y) {
    s.Y = top;
    s.Top = top;
  }
  const int left = ReadInt(sec, "LocLeft", box_defaults ? s.X : s.Left);
  if (int(left * x) != s.X) {
    s.X = left;
    s.Left = left;
  }
  const KavoRgb def = box_defaults ? s.BoxBorder : s.Border;
  // The key is tested first because def is already a KavoRgb; passed as ReadInt's default it would
  // go through FromStored and have red and blue swapped.
  const KavoRgb color = Ini && Ini->KeyExists(sec, "Color") ? FromStored(ReadInt(sec, "Color", 0)) : def;
  if (color != s.BoxBorder) s.BoxBorder = color;
  const int pic = ReadInt(sec, "Picture", s.PicWanted);
  if (pic != s.PicWanted) {
    s.PicWanted = s.PicShown = pic;
    LoadPicture(s, pic, x);
  }
  // From now on display passes skip this box, so its settings are not read again until it has been
  // hidden.
  s.Visible = true;
}

void TKavoExpandModel::UT_Expand_Display_All() {
  if (Dragging) return;
  const double x = ReadInt("ExpSys", "Ratio", 10) / 10.0;
  for (int n = 0; n < int(Networks.size()) && n < kNets; ++n)
    for (Ctrl_Expand_Sys_def& s : Sys[size_t(n)]) {
      if (!s.InUse || !s.HasBox) continue;
      if (s.Hidden) s.Visible = false;
      else if (!s.Visible) BringIn(s, SysSection(s.Nbr, s.NetName), x, false);
    }
  // Connector numbers are not checked when added, so the range test has to come before the index.
  auto shown = [this](int net, int nbr) {
    if (net < 0 || net >= kNets || nbr < 0 || nbr >= kSystems) return false;
    const Ctrl_Expand_Sys_def& s = Sys[size_t(net)][size_t(nbr)];
    return s.InUse && s.HasBox && !s.Hidden;
  };
  for (Ctrl_Expand_Con_def& c : Con)
    c.Visible = c.InUse && c.Exists && c.Hint == "inuse" && shown(c.Net, c.First) && shown(c.Net, c.Second);
}

// Works from connectors to boxes: first the connectors touching CurNbr on CurNet, then just the
// systems at their ends. A current system without a visible connector is hidden too.
void TKavoExpandModel::UT_Expand_Display_ConnectedOnly() {
  if (Dragging) return;
  const double x = ReadInt(ConnectedSection(), "Ratio", 10) / 10.0;
  auto shown = [this](int net, int nbr) {
    if (net < 0 || net >= kNets || nbr < 0 || nbr >= kSystems) return false;
    const Ctrl_Expand_Sys_def& s = Sys[size_t(net)][size_t(nbr)];
    return s.InUse && s.HasBox && !s.Hidden;
  };
  std::array<std::array<bool, kSystems>, kNets> connected{};
  for (Ctrl_Expand_Con_def& c : Con) {
    c.Visible = c.InUse && c.Exists && c.NetName == CurNet.trimmed() && (c.First == CurNbr || c.Second == CurNbr) &&
                c.Hint == "inuse" && shown(c.Net, c.First) && shown(c.Net, c.Second);
    // Visible implies that shown has accepted both ends, so these indices are within the table.
    if (c.Visible) connected[size_t(c.Net)][size_t(c.First)] = connected[size_t(c.Net)][size_t(c.Second)] = true;
  }
  const int cur = int(Networks.indexOf(CurNet.trimmed()));
  if (cur < 0) return;
  for (int n = 0; n < int(Networks.size()) && n < kNets; ++n)
    for (Ctrl_Expand_Sys_def& s : Sys[size_t(n)]) {
      if (!s.InUse || !s.HasBox) continue;
      if (s.Hidden || n != cur || !connected[size_t(n)][size_t(s.Nbr)]) {
        s.Visible = false;
      } else if (!s.Visible) {
        // Must build the same name as Save does in this mode, such as "ExpSystem-SYSA-5-NETA", or
        // a saved layout would not be found.
        const QString sec = QString(ConnectedSection() + "-" + QString::number(s.Nbr) + "-" + s.NetName).replace('_', '-');
        BringIn(s, sec, x, true);
      }
    }
}

// The ratio is in tenths: 7 makes a box 70 x 77. Everything is worked out from the unscaled
// values, so repeated resizing does not pile up rounding errors.
void TKavoExpandModel::UT_Expand_Diagram_Resize(int ratio, bool all) {
  for (int n = 0; n < int(Networks.size()) && n < kNets; ++n)
    for (Ctrl_Expand_Sys_def& s : Sys[size_t(n)]) {
      if (!s.InUse || !s.HasBox || (!all && s.Visible)) continue;
      s.W = Scaled(100, ratio);
      s.H = Scaled(110, ratio);
      s.Y = Scaled(s.Top, ratio);
      s.X = Scaled(s.Left, ratio);
      // Rounds to the nearest size, 5.6 to 6 at ratio 7, where the connectors' font below is cut
      // to 5.
      s.FontSize = int(8 * ratio / 10.0 + 0.5);
      s.Bold = ratio == 10;
      // The picture starts at least 7 down, and its height gives up 7. Kind 5 at ratio 5 gets PY
      // 10 and PH 24 - 7 = 17.
      s.PY = std::max(7, Scaled(s.PicTop, ratio));
      s.PX = Scaled(s.PicLeft, ratio);
      s.PW = Scaled(s.PicWidth, ratio);
      s.PH = Scaled(s.PicHeight, ratio) - 7;
    }
  // Connectors are scaled when visible, whatever all says. Tag 4 at ratio 7 gives line width 2 and
  // arrow size 28.
  for (Ctrl_Expand_Con_def& c : Con) {
    if (!c.InUse || !c.Visible) continue;
    c.LineWidth = Scaled(c.Tag, ratio);
    c.FontSize = Scaled(8, ratio);
    c.ArrowSize = Scaled(c.Tag * 10, ratio);
  }
}

// Section names stand in brackets on a line of their own, so a closing bracket or line break would
// end them early. An opening bracket is refused just at the start, and an empty name passes.
bool TKavoExpandModel::SafeName(const QString& name) {
  if (name.startsWith('[')) return false;
  for (QChar ch : name)
    if (ch == ']' || ch == '=' || ch == ';' || ch == '\r' || ch == '\n') return false;
  return true;
}

QString TKavoExpandModel::Save() {
  if (!Ini) return "No settings file";
  QStringList refused;
  TKavoIni::Batch batch(*Ini);
  QString base = "ExpSys";
  if (ConnectedOnly) {
    // Checked before the first write, since the system name goes into every section of this mode.
    if (!SafeName(SystemName)) return "Layout not saved: the system name " + SystemName + " cannot be a section name";
    base = ConnectedSection();
  }
  Ini->WriteInteger(base, "Ratio", TrackPos);
  for (const auto& net : Sys)
    for (const Ctrl_Expand_Sys_def& s : net) {
      // The connected-only layout covers just the boxes on view; the full one includes hidden
      // boxes, so their Hidden key is kept as well.
      if (!s.InUse || !s.HasBox || (ConnectedOnly && !s.Visible)) continue;
      if (!SafeName(s.NetName)) {
        // A refused network is skipped and the others are still written.
        refused << s.NetName;
        continue;
      }
      // Cuts the 7 characters of "ED_Sys_", so "ED_Sys_5_NETA" becomes "ExpSys-5-NETA" in the full
      // layout.
      const QString sec = QString(base + "-" + s.BoxName.mid(7)).replace('_', '-');
      Ini->WriteBool(sec, "Hidden", s.Hidden);
      // The unscaled place is written, so the saved position does not depend on the current ratio.
      Ini->WriteInteger(sec, "LocTop", s.Top);
      Ini->WriteInteger(sec, "LocLeft", s.Left);
      // The record's Border is saved, not the box's current BoxBorder that UT_Expand_System_Alter
      // may have changed.
      Ini->WriteInteger(sec, "Color", ToStored(s.Border));
      Ini->WriteInteger(sec, "Picture", s.PicWanted);
    }
  if (!batch.Commit()) return "Layout not saved: the settings file could not be written";
  // A network is added once for each of its boxes, so repeats are removed before the message is
  // built.
  refused.removeDuplicates();
  if (refused.isEmpty()) return QString();
  return "Layout not saved for network " + refused.join(", ") + ": the name cannot be a section name";
}

// Boxes come in order of network index and system number, connectors in the order they were added.
// Invisible ones are listed too.
QString TKavoExpandModel::Dump() const {
  QStringList out;
  // Six digits in RRGGBB order: the green of slot 5 prints as "#008005".
  auto hex = [](KavoRgb c) { return "#" + QString::number(c, 16).rightJustified(6, '0'); };
  for (const auto& net : Sys)
    for (const Ctrl_Expand_Sys_def& s : net) {
      if (!s.HasBox) continue;
      // x and y are the box's current place, top and left the unscaled one, so the two pairs
      // differ in a scaled diagram.
      out << "box " + s.BoxName + " visible=" + QString::number(s.Visible) + " hidden=" + QString::number(s.Hidden) +
                 " x=" + QString::number(s.X) + " y=" + QString::number(s.Y) + " w=" + QString::number(s.W) +
                 " h=" + QString::number(s.H) + " top=" + QString::number(s.Top) + " left=" + QString::number(s.Left) +
                 " border=" + hex(s.BoxBorder) + " background=" + (s.Background ? hex(s.Background) : "face") +
                 " picture=" + QString::number(s.Picture) + " font=" + QString::number(s.FontSize) +
                 " bold=" + QString::number(s.Bold) + " caption=" + s.BoxCaption;
    }
  for (const Ctrl_Expand_Con_def& c : Con) {
    if (!c.Exists) continue;
    out << "con " + c.Name + " visible=" + QString::number(c.Visible) + " hint=" + c.Hint + " color=" + hex(c.Color) +
               " width=" + QString::number(c.LineWidth) + " tag=" + QString::number(c.Tag) +
               " arrow=" + QString::number(c.ArrowSize) + " style=" + (c.Style == 2 ? "dash" : "solid") +
               " caption=" + c.Caption + " | bytes=" + c.BytesLabel + " | frames=" + c.FramesLabel +
               " | states=" + c.StatesLabel;
  }
  return out.join('\n');
}
