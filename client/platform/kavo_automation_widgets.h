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
