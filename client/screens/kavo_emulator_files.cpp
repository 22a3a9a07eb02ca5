// The files of an emulator instance in the emulator data folder.
#include "client/screens/kavo_emulator_files.h"

#include <QFile>
#include <QLocale>
#include <QStringList>

#include <vector>

namespace {

// Lines joined with CR LF. The texts are ASCII but for the paths, which go
// in as the system's file-name bytes.
class Lines {
 public:
  // encodeName writes characters in the system's file-name encoding, so a path in the text matches
  // the name on disk.
  void Add(const QString& s) { out_ += QFile::encodeName(s) + "\r\n"; }
  void AddBytes(const QByteArray& b) { out_ += b + "\r\n"; }
  void Empty() { out_ += "\r\n"; }
  // Opening truncates the file, so an older version is lost even if the write then fails.
  bool WriteTo(const QString& file, QString* error) const {
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      if (error) *error = "Cannot create file " + file + ": " + f.errorString();
      return false;
    }
    const bool ok = f.write(out_) == out_.size();
    // The text is taken before close, which can reset it. The error state is looked at again
    // afterwards, because buffered data may fail only when close flushes it.
    const QString why = f.errorString();
    f.close();
    if (!ok && error) *error = "Cannot write file " + file + ": " + why;
    return ok && f.error() == QFileDevice::NoError;
  }

 private:
  QByteArray out_;
};

QByteArray PathBytes(const QString& s) { return QFile::encodeName(s); }

// The index is the attribute number. The null entries, 24 to 27, get no line in the ini file; they
// must stay in place, or the later numbers would shift.
const char* const kColorAttr[32] = {"x010e", "x0106", "x090e", "x0906", "x0e01", "x0601", "x0e09", "x0906",
                                    "x0101", "x0101", "x0909", "x0909", "x0e0e", "x0606", "x0e0e", "x0606",
                                    "x000c", "x0004", "x000c", "x0004", "x0400", "x0400", "x0c00", "x0c00",
                                    nullptr, nullptr, nullptr, nullptr, "x0404", "x0404", "x0c0c", "x0c0c"};
const char* const kShades[16] = {"x000000", "x000080", "x008000", "x008080", "x800000", "x800080",
                                 "x808000", "xc0c0c0", "x808080", "x0000ff", "x00ff00", "x00ffff",
                                 "xff0000", "xff00ff", "xffff00", "xffffff"};

// Used to build the image names such as FONE and SFONE, by which the page's script finds the
// pictures to swap.
const char* const kNumberWords[16] = {"ONE",   "TWO",    "THREE",    "FOUR",     "FIVE",    "SIX",
                                      "SEVEN", "EIGHT",  "NINE",     "TEN",      "ELEVEN",  "TWELVE",
                                      "THIRTEEN", "FOURTEEN", "FIFTEEN", "SIXTEEN"};

constexpr const char* kWindowFeatures = "toolbar=yes,location=yes,status=yes,menubar=yes,scrollbars=yes,resizable=yes";

// Turns backslashes into slashes but adds none at the end. The callers append "jpgs/" and "help/"
// directly, so the folder must be passed with its final separator.
QString Folder(const QString& control_folder) {
  QString f = control_folder;
  f.replace('\\', '/');
  return f;
}

// The status field's text after a size change or at load.
void ShowSize(Lines& l) { l.Add("   q.value = \"     \" + rows + \" x \" + cols;"); }

// Writes a script function that moves one setting a single step. It first reads rows and columns
// from the control, so a change made elsewhere is taken into account and the status field can show
// both. var has to be "rows" or "cols", the globals that ShowSize puts together.
void SizeFunction(Lines& l, const char* name, const char* item, const char* var, const char* from1, const char* to1,
                  const char* from2, const char* to2) {
  l.Add(QString("function %1() {").arg(name));
  l.Add("   rows = Act6530x1.GetConfigItem(\"NumberRows\");");
  l.Add("   cols = Act6530x1.GetConfigItem(\"NumberColumns\");");
  l.Add(QString("   if (%1 == \"%2\") %1 = \"%3\";").arg(var, from1, to1));
  // The "else" keeps it to one step: without it, 80 would become 132 and then at once 150. A value
  // that matches neither test is set again unchanged.
  l.Add(QString("   else if (%1 == \"%2\") %1 = \"%3\";").arg(var, from2, to2));
  l.Add(QString("   Act6530x1.SetConfigItem(\"%1\", %2);").arg(item, var));
  l.Add("   Act6530x1.SetFocus;");
  ShowSize(l);
  l.Add("}");
}

// With focus true the keyboard goes back to the terminal control after the body, so the user can
// type on after a click.
void Function(Lines& l, const QString& head, const QStringList& body, bool focus) {
  l.Add("function " + head + " {");
  for (const QString& b : body) l.Add("   " + b);
  if (focus) l.Add("   Act6530x1.SetFocus;");
  l.Add("}");
}

// An image of the tool bar or of the keys, with its press and release.
QString Button(const QString& folder_attr, const QString& name, int index, const QString& image, int width,
               const QString& alt, const QString& action) {
  const QString i = QString::number(index);
  // The arg call with several texts replaces all the places in one pass, so a percent sign in a
  // folder or an action is not taken for a placeholder. The texts go in as they are and must
  // already be fit for an attribute. Leaving the image with the button held restores the picture
  // without running the action.
  return QString("<td><img name=%1 src=\"%2jpgs/%3\" width=%4 height=24 border=0 alt=\"%5\" "
                 "onmouseup=\"%6;unPress(%7,'%1')\" onmousedown=\"Press(%7,'%1')\" onmouseout=\"unPress(%7,'%1')\"></td>")
      .arg(name, folder_attr, image, QString::number(width), alt, action, i);
}

// Has no name and no pressed picture, so these images do not take part in the Press and unPress
// swapping.
QString Plain(const QString& folder_attr, const QString& image, const QString& alt, const QString& action) {
  return QString("<td><img src=\"%1jpgs/%2\" height=24 border=0 alt=\"%3\" onmouseup=\"%4\"></td>")
      .arg(folder_attr, image, alt, action);
}

// "f1.jpg" becomes "f1p.jpg". The name must contain a dot.
QString Pressed(const QString& image) {
  const int dot = image.lastIndexOf('.');
  return image.left(dot) + "p" + image.mid(dot);
}

}  // namespace

QString UT_Cail_Script_Escape(const QString& s) {
  QString out;
  out.reserve(s.size() + 8);
  for (QChar c : s) {
    if (c == '\\' || c == '"' || c == '\'')
      out += QChar('\\'), out += c;
    else if (c.unicode() < 0x20 || c == QChar(0x2028) || c == QChar(0x2029))
      out += QString("\\u%1").arg(int(c.unicode()), 4, 16, QChar('0'));
    else if (c == '<')
      out += "\\x3c";  // never closes the script element
    else
      out += c;
  }
  return out;
}

// Each character is looked at once, so the "&" of a finished entity is not escaped again. Both
// kinds of quote are covered, so the result fits an attribute quoted either way.
QString UT_Cail_Html_Escape(const QString& s) {
  QString out;
  out.reserve(s.size() + 8);
  for (QChar c : s) {
    switch (c.unicode()) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Reduces the local short date and time to ASCII letters and digits, so that it can be part of a
// window name: "8:05 AM" becomes "805AM". Two moments that the short format shows alike give the
// same stamp.
QString UT_Cail_Start_Stamp(const QDateTime& now) {
  const QString text = QLocale::system().toString(now, QLocale::ShortFormat);
  QString out;
  for (QChar c : text)
    if (c.isLetterOrNumber() && c.unicode() < 0x80) out += c;
  return out;
}

// The address becomes the value of a "key=value" line; a line break in it would start a further
// line. An empty address passes.
bool UT_Cail_Address_Ok(const QString& address) {
  return !address.contains('\r') && !address.contains('\n') && !address.contains('=');
}

bool UT_Write_Cail_Ini(const QString& file, const QString& address, int port, QString* error) {
  // Checked before the file is opened, so a refused address leaves an existing file as it was.
  if (!UT_Cail_Address_Ok(address)) {
    if (error) *error = "The host address may not hold a line break or \"=\"";
    return false;
  }
  Lines l;
  for (const char* s :
       {"CommMethod=3", "TCPSession=0", "AsyncBaudRate=19200", "AsyncParity=even", "AsyncStopBits=1",
        "AsyncDuplex=full", "AsyncHardware=hard-wired", "AsyncCommPriority=1", "AsyncBreakLength=10",
        "CursorStyle=1", "AsyncBlockSize=260", "TermID=F", "FirmwareLevel=C21", "MemorySize=90", "NumTerms=1",
        "MaxPages=12", "MaxWindows=1", "WindowColumnSize=80", "DisplayDelay=1", "UserColorMap=",
        "ColorDefinition=", "StartupMode=conversational", "ExpandedMemory=1", "SpecialKeys=2", "PrinterID=64",
        "PrintFormFeed=2", "PrintLineAppend=2", "BellColumn=72", "BellVolume=4", "LocalDevice0=*PRINT",
        "LocalOpenFlag0=w", "LocalDevice1=*PRINT", "LocalOpenFlag1=w", "LocalOpenFlag2=w", "LocalOpenFlag3=w",
        "LocalOpenFlag4=w", "LocalOpenFlag5=w", "LocalOpenFlag6=w", "LocalDevice7=*PRINT", "LocalOpenFlag7=w",
        "AutoFontSize=2", "AsyncXmitBlockSize=260", "HLLAPIID=A", "X25Parity=2", "X25BlockSize=260",
        "X25XmitBlockSize=260", "NumberColumns=80", "EscapeFunction=99", "PCTKeystrokes=1", "DeferredUpdate=24",
        "TypeAhead=1", "LanOpenWaitTime=30", "TCPOpenWaitTime=30", "LanOpenDelay=18", "TCPOpenDelay=18",
        "TCPResetScript=hardtcp.scr", "NetbiosDriver=standard", "WinsockDriver=standard"})
    l.Add(s);
  // All 32 numbered entries get the same host and port. The port is written as given, without a
  // range check.
  for (int n = 1; n <= 32; ++n) {
    l.Add(QString("TCPAddress%1=%2").arg(n).arg(address));
    l.Add(QString("TCPPort%1=%2").arg(n).arg(port));
  }
  for (const char* s : {"SPXOpenDelay=18", "SPXResetScript=", "SPXOpenWaitTime=30", "FontHeight=12", "FontWidth=9",
                        "FontQuality=2", "FontPitchAndFamily=49", "FontFaceName=Courier New",
                        "PersistentConnection=1", "NoVerticalScrollBar=0"})
    l.Add(s);
  for (int n = 0; n < 32; ++n)
    if (kColorAttr[n]) l.Add(QString("ColorAttribute%1=%2").arg(n).arg(kColorAttr[n]));
  l.Add("PollDelay=1");
  l.Add("BorderColor=xffffff");
  // The 16 shades are repeated three times, so ColorShade17 has the same value as ColorShade1.
  for (int n = 0; n < 48; ++n) l.Add(QString("ColorShade%1=%2").arg(n).arg(kShades[n % 16]));
  for (const char* s : {"ShiftEscapeFunction=109", "AidPort=1", "AidBaudRate=19200", "AidParity=1", "AidDataBits=7",
                        "AidStopBits=1", "AidAudibleAlert=1", "AidTerminationChar=13"})
    l.Add(s);
  // The current colours start out equal to the ColorAttribute values written above.
  for (int n = 0; n < 32; ++n)
    if (kColorAttr[n]) l.Add(QString("CurrentColorAttribute%1=%2").arg(n).arg(kColorAttr[n]));
  for (const char* s : {"EnqAckStrategy=1", "SocksVersion=4", "SocksPort=1080"}) l.Add(s);
  return l.WriteTo(file, error);
}

bool UT_Write_Cail_Html(const QString& file, const QString& control_folder, const QString& escaped_config,
                        const QString& config_path, QString* error) {
  const QString folder = Folder(control_folder);
  // The same folder is needed in two forms, since script strings and HTML attributes have
  // different special characters. Mixing up fs and fa would break the page for folders that
  // contain such characters.
  const QString fs = UT_Cail_Script_Escape(folder);  // in script strings
  const QString fa = UT_Cail_Html_Escape(folder);    // in attributes
  Lines l;
  for (const char* s : {"<HTML>", "<HEAD>", "<TITLE>CAIL 6530 ActiveX Emulator</TITLE>", "</HEAD>",
                        "<script language=\"JavaScript\" type=\"text/JavaScript\">"})
    l.Add(s);
  l.Empty();
  // These globals are shared by the page's functions: the Get functions fill the object variables
  // one from another, and the size functions use rows and cols.
  for (const char* v : {"objmanager", "objsessions", "objsession", "objscreen", "cols", "rows"})
    l.Add(QString("var %1;").arg(v));
  l.Empty();
  l.Add("document.title=\"CTT ActiveX 6530 Emulator, \"+window.name;");
  l.Empty();

  // The page functions.
  Function(l, "OpenBrowserWindow(theURL,winName,features)", {"window.open(theURL,winName,features);"}, false);
  l.Empty();
  {
    // The path goes in as script-string text; its bytes are the system's.
    l.Add("function DoSave() {");
    // The path goes in as passed, so the caller must already have put it through
    // UT_Cail_Script_Escape. config_path, in contrast, arrives plain and is escaped where it is
    // used.
    l.AddBytes("   Act6530x1.SaveConfig(\"" + PathBytes(escaped_config) + "\");");
    l.Add("   Act6530x1.SetFocus;");
    l.Add("}");
  }
  l.Empty();
  Function(l, "DoConnect()", {"Act6530x1.Connect();"}, false);
  l.Empty();
  Function(l, "DoConfigure()", {"Act6530x1.Config();"}, true);
  l.Empty();
  Function(l, "DoCopy()", {"Act6530x1.Copy();"}, true);
  l.Empty();
  Function(l, "DoDisconnect()", {"Act6530x1.Disconnect();"}, true);
  l.Empty();
  Function(l, "DoPaste()", {"Act6530x1.Paste();"}, true);
  l.Empty();
  Function(l, "DoPrint()", {"Act6530x1.Print(4);"}, true);
  l.Empty();
  Function(l, "DoReset(x)", {"Act6530x1.Reset(x);"}, true);
  l.Empty();
  // The four Get functions form a chain: each reads the global that the one before has set. They
  // work only in the order manager, sessions, session, screen, which window_onload keeps.
  Function(l, "GetOhioManager()", {"objmanager = Act6530x1.OhioManager();"}, false);
  l.Empty();
  Function(l, "GetSessions()", {"objsessions = objmanager.sessions;"}, false);
  l.Empty();
  Function(l, "GetSession()", {"objsession = objsessions.item(1);"}, false);
  l.Empty();
  Function(l, "GetScreen()", {"objscreen = objsession.screen;"}, false);
  l.Empty();
  // Needs objscreen, which GetScreen sets on load; the key images call it with their own code.
  Function(l, "ScreenSendAid(x)", {"objscreen.SendAid(x);"}, true);
  l.Empty();
  Function(l, "FileTransferPCFILE()", {"Act6530x1.FileTransfer(0,0,\"\");"}, true);
  l.Empty();
  Function(l, "FileTransferIXF()", {"Act6530x1.FileTransfer(1,0,\"\");"}, true);
  l.Empty();
  Function(l, "FileTransferFTP()", {"Act6530x1.FileTransfer(2,0,\"\");"}, true);
  l.Empty();
  // The pairs are the steps downwards: 150 to 132, then 132 to 80 at the next click. The increase
  // function has the same sizes in reverse, so the two undo each other.
  SizeFunction(l, "DecreaseColumnSize", "NumberColumns", "cols", "150", "132", "132", "80");
  l.Empty();
  SizeFunction(l, "IncreaseColumnSize", "NumberColumns", "cols", "80", "132", "132", "150");
  l.Empty();
  SizeFunction(l, "DecreaseRowSize", "NumberRows", "rows", "50", "43", "43", "25");
  l.Empty();
  SizeFunction(l, "IncreaseRowSize", "NumberRows", "rows", "25", "43", "43", "50");
  l.Empty();
  Function(l, "ScrollBarToggle()",
           {"var v = Act6530x1.GetConfigItem(\"NoVerticalScrollBar\");", "if (v == \"0\") v = \"1\"; else v = \"0\";",
            "Act6530x1.SetConfigItem(\"NoVerticalScrollBar\", v);"},
           true);
  l.Empty();
  // Called by the pictures between the arrows, which only explain them. A click there just returns
  // the keyboard to the terminal.
  Function(l, "DoDummy()", {}, true);
  l.Empty();

  // The button images: the keys, the shifted keys, the tool bar.
  struct Img {
    int Width;
    QString Image;
  };
  // The order fixes the indexes used all over the page: 0 to 15 are the plain keys, 16 to 31 the
  // shifted keys and 32 to 39 the tool bar. A new picture in the middle would shift the ones
  // behind it.
  std::vector<Img> imgs;
  // Keys 10 to 16 have two digits and wider pictures, 42 instead of 34.
  for (int n = 1; n <= 16; ++n) imgs.push_back({n <= 9 ? 34 : 42, QString("f%1.jpg").arg(n)});
  for (int n = 1; n <= 16; ++n) imgs.push_back({n <= 9 ? 34 : 42, QString("sf%1.jpg").arg(n)});
  for (const char* t : {"setup.jpg", "save.jpg", "connect.bmp", "disconnect.bmp", "reset.bmp", "copy.jpg", "paste.jpg",
                        "print.jpg"})
    imgs.push_back({24, t});
  // Creates both sets as Image objects when the page loads, so a press can swap to a picture that
  // has already been requested.
  for (const char* arr : {"onIcon", "offIcon"}) {
    const bool pressed = QString(arr) == "offIcon";
    l.Add(QString("var %1 = new Array()").arg(arr));
    for (size_t i = 0; i < imgs.size(); ++i) {
      l.Add(QString("%1[%2] = new Image(%3,24)").arg(arr).arg(i).arg(imgs[i].Width));
      l.Add(QString("%1[%2].src = \"%3jpgs/%4\"").arg(arr).arg(i).arg(fs, pressed ? Pressed(imgs[i].Image) : imgs[i].Image));
    }
  }
  l.Empty();
  Function(l, "unPress(i,icon)", {"document.images[icon].src = onIcon[i].src;"}, false);
  Function(l, "Press(i,icon)", {"document.images[icon].src = offIcon[i].src;"}, false);
  // Above a width of 700 the logo takes what 600 leaves over, so 1000 gives 400; otherwise it is
  // 100 wide.
  Function(l, "ResizeCailLogo(ReSizeEvent)",
           {"var w = 100;", "if (document.body.clientWidth > 700) w = document.body.clientWidth - 600;",
            "document.images[\"CailLogo\"].width = w;"},
           false);
  l.Add("</SCRIPT>");
  l.Empty();

  // The page's events: on load the session is set up and connects.
  l.Add("<SCRIPT ID=clientEventHandlersJS LANGUAGE=javascript>");
  Function(l, "window_onfocus()", {"Act6530x1.SetFocus;"}, false);
  l.Add("function window_onload() {");
  // The session objects come first, because the key images depend on objscreen. rows and cols are
  // read before ShowSize writes them to the status field.
  for (const char* s : {"GetOhioManager();", "GetSessions();", "GetSession();", "GetScreen();", "Act6530x1.SetFocus;",
                        "rows = Act6530x1.GetConfigItem(\"NumberRows\");",
                        "cols = Act6530x1.GetConfigItem(\"NumberColumns\");"})
    l.Add(QString("   ") + s);
  ShowSize(l);
  // Each text already holds both quoted arguments. The settings are made before DoConnect, so the
  // session starts with them.
  for (const char* s : {"\"EscapeFunction\",\"99\"", "\"ShiftEscapeFunction\",\"109\"", "\"BlinkInterval\",\"1000\"",
                        "\"AutoFontSize\",\"2\"", "\"ReturnFunction\",\"1\""})
    l.Add(QString("   Act6530x1.SetConfigItem(%1);").arg(s));
  l.Add("   DoConnect();");
  l.Add("}");
  l.Add("</SCRIPT>");
  l.Empty();

  l.Add("<BODY Scroll=no leftmargin=0 topmargin=0 LANGUAGE=javascript onfocus=\"return window_onfocus()\" "
        "onload=\"return window_onload()\" onResize=\"ResizeCailLogo();\">");
  l.Add("<table cellpadding=0 cellspacing=0>");
  l.Add("<tr>");
  l.Add("<td>");
  // The tool bar.
  l.Add("<table cellpadding=0 cellspacing=0>");
  l.Add("<tr>");
  struct Tool {
    const char *Name, *Alt, *Action;
  };
  // The order must match the tool bar part of imgs, because entry i takes picture 32 + i.
  const Tool tools[] = {{"SETUP", "Setup", "DoConfigure()"},
                        {"SAVE", "Save Settings", "DoSave()"},
                        {"CONNECT", "Connect Session", "DoConnect()"},
                        {"DISCONNECT", "Disconnect Session", "DoDisconnect()"},
                        {"RESET", "Reset Session (Disconnect then Connect)", "DoReset(2)"},
                        {"COPY", "Copy selected text to clipboard", "DoCopy()"},
                        {"PASTE", "Paste clipboard text at cursor location", "DoPaste()"},
                        {"PRINT", "Print to Windows default printer", "DoPrint()"}};
  for (int i = 0; i < 8; ++i)
    l.Add(Button(fa, tools[i].Name, 32 + i, imgs[size_t(32 + i)].Image, 24, tools[i].Alt, tools[i].Action));
  const QString spacer = "<td width=5></td>";
  l.Add(spacer);
  l.Add(Plain(fa, "lthan.jpg", "Decrease the number of columns", "DecreaseColumnSize()"));
  l.Add(Plain(fa, "columns.jpg",
              "Use the buttons to the left (decrease) and right (increase) to change the number of columns",
              "DoDummy()"));
  l.Add(Plain(fa, "gthan.jpg", "Increase the number of columns", "IncreaseColumnSize()"));
  // The name q matters: it is the field in which ShowSize puts the rows and columns.
  l.Add("<td><input type=text name=q maxLength=256 size=8 value=\"\"></td>");
  l.Add(Plain(fa, "lthan.jpg", "Decrease the number of rows", "DecreaseRowSize()"));
  l.Add(Plain(fa, "rows.jpg",
              "Use the buttons to the left (decrease) and right (increase) to change the number of rows", "DoDummy()"));
  l.Add(Plain(fa, "gthan.jpg", "Increase the number of rows", "IncreaseRowSize()"));
  l.Add(spacer);
  l.Add(Plain(fa, "pcfile.jpg", "Start a PCFILE file transfer session", "FileTransferPCFILE()"));
  l.Add(Plain(fa, "ixf.jpg", "Start an IXF file transfer session", "FileTransferIXF()"));
  l.Add(Plain(fa, "ftp.jpg", "Start an FTP file transfer session", "FileTransferFTP()"));
  l.Add(spacer);
  // Escaped twice on purpose. fs is the folder made fit for the script string, and the whole call
  // is then made fit for the attribute that holds it. The browser undoes the two layers in the
  // opposite order.
  const QString help = UT_Cail_Html_Escape("OpenBrowserWindow('" + fs + "help/CAIL_Emulator.htm',''," + "'" +
                                           kWindowFeatures + "')");
  l.Add(Plain(fa, "Help.jpg", "Help for CAIL emulator", help));
  l.Add("</tr>");
  l.Add("</table>");
  // The keys: the shifted row with an empty cell after it, then F1 to F16.
  l.Add("<table cellpadding=0 cellspacing=0>");
  // The shifted row comes first on the page although its pictures are second in imgs, hence the
  // offset of 16 in index.
  for (bool shifted : {true, false}) {
    l.Add("<tr>");
    for (int n = 1; n <= 16; ++n) {
      const int index = (shifted ? 16 : 0) + n - 1;
      // The codes run on within a row but jump after key 10. F1 to F10 give 59 to 68 and F11 to
      // F16 give 94 to 99; shifted, they are 84 to 93 and 104 to 109.
      const int aid = shifted ? (n <= 10 ? 83 + n : 93 + n) : (n <= 10 ? 58 + n : 83 + n);
      const QString name = QString(shifted ? "SF" : "F") + kNumberWords[n - 1];
      // The second blank after a one-digit number keeps the hints equally long.
      const QString alt = shifted ? QString("Simulate Shift F%1%2keystroke").arg(n).arg(n <= 9 ? "  " : " ")
                                  : QString("Simulate F%1 keystroke").arg(n);
      l.Add(Button(fa, name, index, imgs[size_t(index)].Image, imgs[size_t(index)].Width, alt,
                   QString("ScreenSendAid(%1)").arg(aid)));
    }
    if (shifted) l.Add("<td></td>");
    l.Add("</tr>");
  }
  l.Add("</table>");
  l.Add("</td>");
  // The logo opens the kit's help page in a window of its own.
  l.Add(QString("<td><img src=\"%1jpgs/caillogo.bmp\" name=CailLogo width=200 height=72 alt=\"CAIL home page link\" "
                "onmouseup=\"%2\" onload=\"ResizeCailLogo()\"></td>")
            .arg(fa, UT_Cail_Html_Escape("window.open('" + fs + "help/CAIL_Emulator.htm','_blank','" +
                                         kWindowFeatures + "')")));
  l.Add("</tr>");
  l.Add("</table>");
  l.Empty();
  // The control, its whole configuration from the file its data names.
  l.Add("<OBJECT id=Act6530x1");
  l.Add(QString("   classid=CLSID:") + kKavoCailClassId);
  // This is an HTML attribute, so the plain path is escaped for HTML here and not for a script.
  l.AddBytes("   data=\"" + PathBytes(UT_Cail_Html_Escape(config_path)) + "\"");
  l.Add("   width=1600 height=1200>");
  l.Add("</OBJECT>");
  l.Empty();
  l.Add("</BODY>");
  l.Add("</HTML>");
  return l.WriteTo(file, error);
}

bool UT_Write_Cail_Html_Ext(const QString& file, const QString& control_folder, const QString& host_page_name,
                            const QDateTime& now, QString* error) {
  const QString folder = Folder(control_folder);
  Lines l;
  for (const char* s : {"<HTML>", "<HEAD>", "<META HTTP-EQUIV=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">",
                        "<TITLE>CAIL 6530 ActiveX Selection Page</TITLE>", "<script language=JavaScript>",
                        "function showNewFrame() {"})
    l.Add(s);
  l.Add("\t  var  ChildNames=new String;");
  // The stamp becomes part of the new window's name. window.open reuses a window that already has
  // the name it is given, so a different stamp is what leads to a separate window.
  l.Add("\t  ChildNames=\"Started_" + UT_Cail_Start_Stamp(now) + "\";");
  l.AddBytes("   window.open(\"" + PathBytes(UT_Cail_Script_Escape(host_page_name)) +
             "\",ChildNames,\"status=yes,toolbar=no,menubar=no,location=no,top=0,left=0,resizable=yes\");");
  for (const char* s : {"}", "</script>", "</HEAD>", "<BODY>", "<center>"}) l.Add(s);
  // The window is opened by the picture's load event and not by the script itself. If the picture
  // cannot be loaded, showNewFrame does not run.
  l.AddBytes("<img src=\"" + PathBytes(UT_Cail_Html_Escape(folder)) + "jpgs/clicklaunch.gif\" onload =\"showNewFrame()\">");
  for (const char* s : {"</center>", "</BODY>", "</HTML>"}) l.Add(s);
  return l.WriteTo(file, error);
}

void UT_Position_Emulator_Button(int n, int& top, int& left) {
  // A number outside 1 to 21 gets the first place, so the result stays within the grid.
  if (n < 1 || n > 21) n = 1;
  // Three buttons to a row. For n = 5 the column is 1 and the row is 1, which gives left 266 and
  // top 90; n = 21 gives 518 and 340.
  left = 14 + 252 * ((n - 1) % 3);
  top = 40 + 50 * ((n - 1) / 3);
}

QString KavoEmulatorSection(const QString& name, const QString& type) {
  QString s = "Cail-Emulator-" + name + "-" + type;
  // Underscores turn into hyphens in the name and the type alike. A name that passes
  // KavoEmulatorNameOk holds no hyphen of its own, so two different names still give different
  // sections for the same type.
  s.replace('_', '-');
  return s;
}

bool KavoEmulatorNameOk(const QString& name) {
  if (name.isEmpty()) return false;
  for (QChar c : name) {
    const ushort u = c.unicode();
    // Compares with the ASCII ranges directly, because isLetterOrNumber would also let accented
    // and other non-ASCII letters through.
    if (!((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_')) return false;
  }
  return true;
}
