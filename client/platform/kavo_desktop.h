// The client library's routines that ask the desktop (text metrics, the
// screen's colour depth, the system's version, the user's folders), the
// warning panel raised over the main window, and how the request layer's
// panels show (KavoDesktop_Install). Qt Widgets; the request layer
// (client/net) has none.
#pragma once

#include <QString>

class QFrame;
class QWidget;

// Sets the request layer's panel view (TKavoPanelView) to the desktop's:
// the out panel green while a request is out, button face otherwise; the
// status panel's error text in red, an information text in window text.
void KavoDesktop_Install();

// ---- Queries of the desktop system (need a QGuiApplication) ----

// Width and height in pixels of the text in the font's face at that point
// size; 0 for sizes below 5 and without a GUI application.
int LB_TextWidth(const QString& font, int size, bool bold, const QString& text);
int LB_TextHeight(const QString& font, int size, bool bold, const QString& text);
// The screen's colour depth as a text ("24-bit True Color (16 million+
// colors)"); empty without a screen.
QString LB_GetWindowsColors();
QString LB_ColorDepthText(int bits);
// The operating system's name and version and the kernel's:
// "<distribution> - <kernel> <version>"; empty when the system tells nothing.
QString LB_GetWindowsVersion();
// Shell folder ids of the desktop folder, documents and application data.
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_APPDATA = 0x001A;
constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
constexpr int CSIDL_COMMON_APPDATA = 0x0023;
// The folder's path on this desktop (XDG folders); empty for an id without
// one.
QString LB_GetSpecialFolderPath(int csidl);

// The warning panel. The owner is the main window (set once by it); the
// display font is the main window's setting ("Verdana" until set).
void LB_SetMessageOwner(QWidget* owner);
void LB_SetDisplayFont(const QString& face);
QString LB_DisplayFont();
// Shows the non-modal "WARNING" panel with the non-empty lines and an OK
// button over the owner (or the given parent) and returns it; nothing (null)
// when line 1 measures 0 or there is no owner. Texts are shown as plain text.
QFrame* LB_ShowMessage(const QString& line1, const QString& line2 = QString(), const QString& line3 = QString(),
                       const QString& line4 = QString(), QWidget* parent = nullptr);
