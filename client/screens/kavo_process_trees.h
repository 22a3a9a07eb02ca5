// The process trees over the All Processes grid: the descendants tree (each
// process under the process that started it) and the grouping trees (the
// processes under their priority, home terminal, user, object file or login
// name), built from the rows the screen has collected, without a request;
// find and next over the node texts.
#pragma once

#include <QString>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

// The fields of one All Processes record that the trees read (trimmed), by
// the column ids of the AP kind.
struct KavoTreeRow {
  QString Backup;       // 3 "B"
  QString CPri;         // 5
  QString Type;         // 6 "PT": "O" for OSS
  QString Object;       // 27
  QString Paid;         // 34
  QString Login;        // 35
  QString HomeTerm;     // 48
  QString OssPathLong;  // 70
  QString Device;       // 71 "DT": "3" for a disk
  QString TreeName;     // 72
  QString TreeAncestor; // 73
  // The value of the column by id (5, 27, 34, 35, 48; "" for any other).
  QString Col(int id) const;
};

// The texts the builds put into their system line and caption.
struct KavoTreeContext {
  QString SystemName;     // as the main window shows it
  QString StatusText;     // the All Processes status text
  QString DisplayCaption; // the All Processes display caption
};

// Padding right to n: blanks appended, then the first n characters.
QString KavoPadRight(const QString& s, int n);
// Padding left to n: blanks in front, then the last n characters.
QString KavoPadLeft(const QString& s, int n);
// The priority as three digits (7 gives 007).
QString KavoPri3(const QString& pri);
// The no-break space that ends a disk process's node text.
inline constexpr QChar kKavoDiskMark = QChar(0x00A0);

// Builds the grouping tree of key column K (5, 27, 34, 35 or 48) into tree;
// answers the panel's caption ("" when K is none of them: nothing is done).
QString Display_AP_Tree(QTreeWidget* tree, int key, const std::vector<KavoTreeRow>& rows,
                        const KavoTreeContext& ctx);
// Builds the descendants tree; answers the panel's caption.
QString Display_AP_Descendants(QTreeWidget* tree, const std::vector<KavoTreeRow>& rows, const KavoTreeContext& ctx);

// The Find search: the first node, in tree order from start (null: the first
// node), whose text cut to 19 characters, trimmed and upper-cased, holds the
// trimmed, upper-cased text. Null when none.
QTreeWidgetItem* KavoTreeFind(QTreeWidget* tree, const QString& text, QTreeWidgetItem* after = nullptr);
// The node after item in tree order (pre-order); null at the end.
QTreeWidgetItem* KavoTreeNext(QTreeWidget* tree, QTreeWidgetItem* item);
// The name a right press on a node picks: the text without leading blanks,
// cut at its first blank, trimmed; "" when the text holds no blank.
QString KavoTreePickedName(const QString& node_text);

// Saves the tree shown in the view to path: one line per node in tree order,
// one TAB per level before its text, CR LF; the file is written whole or not
// at all. False with the reason when it could not be written.
bool KavoSaveTreeText(const QTreeWidget* tree, const QString& path, QString* error);
