// The Expand network diagram's model, without widgets: the network list, the
// system boxes (networks x systems 0..254), the connectors, the three colour
// lists that give each connection a colour of its own, the default place of
// a new box, the connector change requests, the two display modes, the
// scaling, the layout keys in KAVO.ini, the path connector rule and the rate
// labels. The diagram screen draws what this model holds.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class TKavoIni;

// Colours as 0x00RRGGBB.
using KavoRgb = uint32_t;
constexpr KavoRgb KavoRgbOf(int r, int g, int b) { return KavoRgb((r << 16) | (g << 8) | b); }
constexpr KavoRgb kKavoClNone = 536870911;  // "no colour"
constexpr int KavoRed(KavoRgb c) { return int((c >> 16) & 0xff); }
constexpr int KavoGreen(KavoRgb c) { return int((c >> 8) & 0xff); }
constexpr int KavoBlue(KavoRgb c) { return int(c & 0xff); }

// One system box: the record and the box's own (scaled) state.
struct Ctrl_Expand_Sys_def {
  bool InUse = false;
  int Net = -1, Nbr = -1;
  bool Hidden = false;
  QString NetName, BoxName, Caption;
  KavoRgb Border = 0;
  QString Type, Accessible;
  int PicWanted = 5, PicShown = 5;
  int Top = 0, Left = 0;                          // unscaled
  int PicTop = 0, PicLeft = 0, PicWidth = 0, PicHeight = 0;  // unscaled
  // The box.
  bool HasBox = false, Visible = false, Bold = true;
  int X = 0, Y = 0, W = 100, H = 110, FontSize = 8;
  QString BoxCaption;
  KavoRgb BoxBorder = 0, Background = 0;  // Background 0: the button face
  int Picture = 5;                        // kind loaded into the box
  int PX = 0, PY = 0, PW = 0, PH = 0;     // the picture in the box (scaled)
};

// One connector.
struct Ctrl_Expand_Con_def {
  bool InUse = false;
  int Net = -1, First = -1, Second = -1;
  QString NetName, Name;
  bool Exists = false, Visible = false;
  QString Hint;  // "inuse" or "NOT_inuse"
  KavoRgb Color = 0;
  int Tag = 2, LineWidth = 2, ArrowSize = 20, FontSize = 8, Style = 1;  // 1 solid, 2 long dash
  QString Caption, BytesLabel, FramesLabel, StatesLabel;
};

struct Con_Color_def {
  bool InUse = false;
  QString Net;
  int First = -1, Second = -1, Dest = -1, Origin = -1;
  KavoRgb Color = 0;
};

struct Connect_Alter_def {
  QString Net;
  int Origin = -1, First = -1, Dest = -1, Second = -1;
  QString Bytes, Frames, States, Mode;
  KavoRgb Current = kKavoClNone, New = kKavoClNone;
  int Width = 0, Style = 0;
};

// One row of the paths grid as the connector rule reads it.
struct KavoExpandPathRow {
  QString Net;
  int Origin = -1, Lo = -1, Hi = -1;
  int Flag = 0, Lines = 0, Down = 0, NotC = 0;
};
// The rule's result: list 0 green, 1 orange, 2 red.
struct KavoExpandPathLook {
  int List = 0, Style = 1, Width = 2;
  QString States;
};
// The path connector rule over the rows of the pair {m, M}.
KavoExpandPathLook KavoExpandPathRule(const std::vector<KavoExpandPathRow>& rows, int m, int M);

// One line statistics row as the rate labels read it.
struct KavoExpandRateRow {
  QString Net;
  int Origin = -1, Dest = -1;
  QString Bytes, Frames;  // as shown (commas allowed)
};
// The bytes and frames labels of the pair (o, d); left: the left system.
void KavoExpandRateLabels(const std::vector<KavoExpandRateRow>& rows, const QString& net, int left, int right,
                          QString* bytes, QString* frames);
// A figure with commas ignored, to a whole number (0 when not a number).
qint64 KavoExpandFigure(const QString& text);
// A whole number with thousands separators.
QString KavoThousands(qint64 v);
// A decimal text to a number; def when it does not convert.
int KavoExpandNumber(const QString& text, int def);

class TKavoExpandModel {
 public:
  static constexpr int kNets = 10, kSystems = 255, kColors = 50;
  static constexpr int kPanel = 3000;
  // The default places of new boxes (100 x 110): a slot's step across and
  // down, and how much lower every other slot of a row lies.
  static constexpr int kSlotWidth = 300, kSlotHeight = 240, kSlotStagger = 100;

  TKavoExpandModel();

  // The layout's settings file (nullptr: every key takes its default).
  TKavoIni* Ini = nullptr;
  // The monitored system's name (connected-only sections) and its Expand
  // network and number.
  QString SystemName;
  QString CurNet;
  int CurNbr = -1;
  bool Dragging = false;
  bool ConnectedOnly = false;
  int TrackPos = 10;
  // The systems grid's "Hide System" cells (network, number, "YES"/"NO").
  std::function<void(const QString& net, int nbr, const QString& text)> TellGrid;

  QStringList Networks;
  std::array<std::array<Ctrl_Expand_Sys_def, kSystems>, kNets> Sys;
  std::vector<Ctrl_Expand_Con_def> Con;
  std::array<Con_Color_def, kColors> Green, Orange, Red;

  // The network's index; appended when new and there is room; -1 otherwise.
  int NetIndex(const QString& name, bool append);

  void UT_Con_Color_Init();
  KavoRgb UT_Con_Color_Get_Green(const QString& net, int dest, int origin, int second, int first);
  KavoRgb UT_Con_Color_Get_Orange(const QString& net, int dest, int origin, int second, int first);
  KavoRgb UT_Con_Color_Get_Red(const QString& net, int dest, int origin, int second, int first);
  void UT_Con_Color_Put(KavoRgb c);
  static KavoRgb UT_Con_Color(KavoRgb c);
  // The colour list entry a colour denotes (nullptr: none).
  const Con_Color_def* ColorEntry(KavoRgb c) const;

  // Default place of a new box (unscaled left, top).
  void S_GetLoc(int* left, int* top) const;
  // A dropped box snapped to the 10-pixel grid inside the panel.
  static void Snap(int* left, int* top, int w, int h, int parent_w = kPanel, int parent_h = kPanel);

  bool UT_Expand_System_Add(int nbr, const QString& net);
  void UT_Expand_System_Alter(Ctrl_Expand_Sys_def rec);
  void UT_Expand_Connect_Add(const QString& net, int first, int second);
  void UT_Expand_Connect_Alter(Connect_Alter_def req);
  // S_Delete: the system's connectors hidden, its record reset and its box gone.
  void S_Delete(int nbr, const QString& net);
  // Every connector hidden and marked "NOT_inuse".
  void S_DeleteAll();
  // Clear_Screen_ED's part: connectors and boxes freed, names kept.
  void Clear();

  void UT_Expand_Display_Diagram();
  void UT_Expand_Display_All();
  void UT_Expand_Display_ConnectedOnly();
  void UT_Expand_Diagram_Resize(int ratio, bool all);

  // A system's box by its name; nullptr when none.
  Ctrl_Expand_Sys_def* Box(const QString& box_name);
  Ctrl_Expand_Con_def* Connector(const QString& name);
  static QString ConName(int first, int second, const QString& net);
  static QString SysSection(int nbr, const QString& net);
  QString ConnectedSection() const;  // "ExpSystem-" + name, "_" as "-"
  // The picture's size and its unscaled place in the box.
  static void PictureSize(int kind, int* w, int* h);
  static void PicturePlace(int kind, int* top, int* left, int* w, int* h);

  // Save Config All / Sys. Names that would make a bad section are not
  // written; the answer lists them ("" when everything was written).
  QString Save();
  // A name that can stand in a settings section name.
  static bool SafeName(const QString& name);

  // Every box and connector, one line each.
  QString Dump() const;

 private:
  KavoRgb ColorGet(std::array<Con_Color_def, kColors>& list, const QString& net, int dest, int origin, int second,
                   int first);
  void BringIn(Ctrl_Expand_Sys_def& s, const QString& section, double x, bool box_defaults);
  void LoadPicture(Ctrl_Expand_Sys_def& s, int kind, double x);
  int ReadInt(const QString& section, const QString& key, int def) const;
  bool ReadBool(const QString& section, const QString& key, bool def) const;
};
