// What a user sees of a window, for the automation hook: the shown widgets
// in stacking order, one line each, and the place and visibility of one.
//
// A line: <id> <parent id> <class> <x,y,width,height> <covered>[ <text>]
//  - id: the object name when no other listed widget has it, otherwise
//    "#<n>" (after the name, if any), a number given to the widget the first
//    time it is listed and kept for its life; the window's parent id is "-";
//  - the rectangle is the whole widget's, in the window's coordinates;
//  - covered: "no", "part" or "all", as later siblings that draw (anything
//    but a bare container without a background) lie over what is seen of it;
//  - text: what it shows (see ShownText), escaped by EscapeShown.
// A widget is listed when it and all its parents are visible and some of it
// lies inside the window and inside every parent (a scroll area's viewport
// among them); the window itself counts as open. Item views and charts are
// listed without their inner widgets.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace kavo_hook {

// The text of a control as drawn: a label's (rich text as plain), a button's,
// a group box's title, a line edit's (as displayed: a password's bullets), a
// combo box's current item, a tab bar's shown tabs joined by "|".
QString ShownText(const QWidget* w);

// The text with a backslash, control characters, separators that break the
// line, characters without a glyph in font's family (when given) and a blank
// at either end written as \xNN (\x{NNNN} above 0xFF).
QString EscapeShown(const QString& text, const QWidget* font_of = nullptr);

// Whether w draws over what lies under it: anything but a bare container
// (a plain widget, a stack, a frame without a frame) without a background.
bool Draws(const QWidget* w);

// A shown widget: its parent's index in the list (-1 for the window), its
// rectangle and what of it lies inside the window and its parents (both in
// the window's coordinates), and how later siblings cover it.
struct ShownEntry {
  QWidget* w;
  qsizetype parent;
  QRect r;
  QRect seen;
  const char* covered;
};

// The shown widgets of form, back to front, the window first.
QList<ShownEntry> ShownEntries(QWidget* form);
// Their ids, as "widgets" writes them.
QStringList ShownIds(const QList<ShownEntry>& entries);

// The lines of the shown widgets of form, back to front. text_of gives a
// widget's shown text (ShownText, or a program's own controls' captions).
QStringList ShownWidgets(QWidget* form, const std::function<QString(const QWidget*)>& text_of);

// The rectangle of w in form's coordinates (through the screen for a widget
// outside form's tree).
QRect WindowRect(const QWidget* form, const QWidget* w);

// Whether a user sees some of w: it and all its parents up to form are
// visible, some of it lies inside form and every parent, and that part is not
// all under later siblings (of w or of a parent) that draw.
bool IsShown(const QWidget* form, const QWidget* w);

}  // namespace kavo_hook
