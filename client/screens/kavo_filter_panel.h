// The filter panel ("Define and View Filter") and the filter pop-up of a
// detail panel, as the EMS and LogFile screens both have them: the controls
// named with the screen's prefix ("EM", "LF").
#pragma once

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>

#include "client/screens/kavo_screen_controls.h"

namespace kavo_screens {

struct TKavoFilterPanel {
  QWidget* Panel = nullptr;
  QComboBox* Define_Name = nullptr;
  QPlainTextEdit *Include = nullptr, *IncludeAll = nullptr, *Exclude = nullptr;
  QLineEdit* Save_Name = nullptr;
  QPushButton *Save = nullptr, *Use = nullptr, *Delete = nullptr, *Exit = nullptr;
};

// The panel, hidden, at (l, t) of page; exit names its "Close" button.
inline TKavoFilterPanel MakeFilterPanel(TForm_KAVO& f, QWidget* page, const QString& x, const QString& exit, int l,
                                        int t) {
  TKavoFilterPanel p;
  p.Panel = Named(f, new QGroupBox("Define and View Filter", page), x + "_RzPanel_Filter", l, t, 520, 260);
  p.Panel->hide();
  p.Panel->setAutoFillBackground(true);
  p.Define_Name = Named(f, new QComboBox(p.Panel), x + "_RzComboBox_Define_Name", 8, 22, 160, 22);
  p.Define_Name->setEditable(true);
  p.Define_Name->setInsertPolicy(QComboBox::NoInsert);
  auto memo = [&](const char* name, const char* title, int left) {
    auto* cap = new QLabel(title, p.Panel);
    cap->setGeometry(left, 48, 160, 16);
    return Named(f, new QPlainTextEdit(p.Panel), x + name, left, 64, 160, 140);
  };
  p.Include = memo("_RzMemo_Include", "Include if any", 8);
  p.IncludeAll = memo("_RzMemo_IncludeAll", "Include if all", 176);
  p.Exclude = memo("_RzMemo_Exclude", "Exclude if any", 344);
  p.Save_Name = Named(f, new QLineEdit(p.Panel), x + "_Edit_Save_Name", 8, 210, 120, 22);
  p.Save = Named(f, new QPushButton("Save Filter", p.Panel), x + "_RzButton_Save", 132, 210, 80, 22);
  p.Save->setEnabled(false);
  p.Use = Named(f, new QPushButton("Use Filter", p.Panel), x + "_RzButton_Use", 214, 210, 80, 22);
  p.Delete = Named(f, new QPushButton("Delete Selected Filter", p.Panel), x + "_RzButton_Delete", 296, 210, 140, 22);
  p.Delete->setEnabled(false);
  p.Exit = Named(f, new QPushButton("Close", p.Panel), exit, 440, 210, 60, 22);
  QObject::connect(p.Save_Name, &QLineEdit::textChanged, p.Save,
                   [s = p.Save, e = p.Save_Name] { s->setEnabled(!e->text().isEmpty()); });
  QObject::connect(p.Exit, &QPushButton::clicked, p.Panel, &QWidget::hide);
  return p;
}

// The pop-up with the three filter items; click gets 0 (include if any), 1
// (include if all) or 2 (exclude).
inline QMenu* MakeFilterPopup(TForm_KAVO& f, QWidget* page, const QString& x, std::function<void(int)> click) {
  auto* menu = new QMenu(page);
  menu->setObjectName(x + "_PopupMenu");
  f.RegisterControl(menu);
  const char* items[3][2] = {{"_PopupItem_IncItem", "Filter - Include if any selected item is present"},
                             {"_PopupItem_IncAllItem", "Filter - Include if all selected items are present"},
                             {"_PopupItem_ExcItem", "Filter - Exclude if any selected item is present"}};
  for (int i = 0; i < 3; ++i) {
    QAction* a = menu->addAction(items[i][1]);
    a->setObjectName(x + items[i][0]);
    f.RegisterControl(a);
    QObject::connect(a, &QAction::triggered, menu, [click, i] { click(i); });
  }
  return menu;
}

// A sunken panel that shows plain text.
inline QLabel* PlainPanel(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setTextFormat(Qt::PlainText);
  l->setFrameShape(QFrame::Panel);
  l->setFrameShadow(QFrame::Sunken);
  return l;
}

}  // namespace kavo_screens
