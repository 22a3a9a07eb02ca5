// The process trees over the All Processes grid.
#include "client/screens/kavo_process_trees.h"

#include <functional>

#include "client/net/kavo_hist_export.h"

#include <QHash>
#include <QTreeWidget>
#include <algorithm>

QString KavoTreeRow::Col(int id) const {
  switch (id) {
    case 5: return CPri;
    case 27: return Object;
    case 34: return Paid;
    case 35: return Login;
    case 48: return HomeTerm;
    default: return QString();
  }
}

QString KavoPadRight(const QString& s, int n) {
  if (n <= 0) return QString();
  return (s + QString(n, ' ')).left(n);
}

QString KavoPadLeft(const QString& s, int n) {
  if (n <= 0) return QString();
  return (QString(n, ' ') + s).right(n);
}

// 7 becomes two blanks and 7, then 007. A blank priority gives 000, and the fixed width makes the
// text order of priorities their numeric order.
QString KavoPri3(const QString& pri) { return KavoPadLeft(pri.trimmed(), 3).replace(' ', '0'); }

namespace {

bool IsOss(const KavoTreeRow& r) { return r.Type.trimmed() == "O"; }
// The object a tree shows: the long OSS path for an OSS process.
QString ObjectOf(const KavoTreeRow& r) { return IsOss(r) ? r.OssPathLong : r.Object; }
QString DiskMark(const KavoTreeRow& r) { return r.Device.trimmed() == "3" ? QString(kKavoDiskMark) : QString(); }
QString Key(const QString& s) { return s.trimmed().toUpper(); }

int ObjectWidth(const std::vector<KavoTreeRow>& rows) {
  int w = 0;
  for (const KavoTreeRow& r : rows) w = std::max(w, int(ObjectOf(r).size()));
  return w;
}

// Sorts every level once, after all nodes are in. The blank in front of the system line puts it
// above keys and names that start with a visible character. With no current item, Next begins at
// the first node.
void Finish(QTreeWidget* tree) {
  tree->sortItems(0, Qt::AscendingOrder);
  tree->clearSelection();
  tree->setCurrentItem(nullptr);
  tree->setFocus();
}

// The position of a node in tree order, as the row indexes from the top.
std::vector<int> PathOf(QTreeWidgetItem* item) {
  std::vector<int> p;
  for (QTreeWidgetItem* i = item; i; i = i->parent()) {
    QTreeWidgetItem* parent = i->parent();
    p.push_back(parent ? parent->indexOfChild(i) : i->treeWidget()->indexOfTopLevelItem(i));
  }
  std::reverse(p.begin(), p.end());
  return p;
}

}  // namespace

QString Display_AP_Tree(QTreeWidget* tree, int K, const std::vector<KavoTreeRow>& rows, const KavoTreeContext& ctx) {
  // 1.
  QString label;
  switch (K) {
    case 5: label = "Priority"; break;
    case 27: label = "Object Name"; break;
    case 34: label = "User ID"; break;
    case 35: label = "Login Name"; break;
    case 48: label = "Home Terminal"; break;
    default: return QString();
  }
  // 2.
  int key_w = 0, name_w = 0;
  // The widths cover every row, also those skipped below. For key 34 the text is the id padded to
  // 10, two brackets and the login, hence the 12; key 5 is always the three digits of KavoPri3.
  for (const KavoTreeRow& r : rows) {
    if (K == 34)
      key_w = std::max(key_w, int(r.Login.size()) + 12);
    else if (K != 5)
      key_w = std::max(key_w, int(r.Col(K).size()));
    name_w = std::max(name_w, int(r.TreeName.size()));
  }
  if (K == 5) key_w = 3;
  const int obj_w = ObjectWidth(rows);
  // 3.
  const QString caption = "Process " + label + " Tree for " + ctx.DisplayCaption;
  // Painting is off while the nodes go in; there is no return between here and the matching call
  // below, so the view cannot stay frozen.
  tree->setUpdatesEnabled(false);
  tree->clear();
  // 4, 5. The elements: key text and node text.
  struct Element {
    QString Key, Node;
    bool Placed = false;
  };
  std::vector<Element> el;
  el.reserve(rows.size() + 1);
  el.push_back({" " + ctx.SystemName + " " + ctx.StatusText, QString()});
  for (const KavoTreeRow& r : rows) {
    const QString k = r.Col(K);
    const QString b = r.Backup.trimmed();
    if (k.isEmpty() || b == "T" || b == "B" || r.TreeName.isEmpty()) continue;
    QString key = K == 5 ? KavoPri3(r.CPri) : k;
    if (K == 34) key = KavoPadRight(key, 10) + "(" + r.Login + ")";
    // The name is the record's own (also for an OSS process, whatever row the
    // grid shows it in).
    const QString node = KavoPadRight(r.TreeName, name_w) + " - [" + KavoPadRight(ObjectOf(r), obj_w) + "] - {" +
                         KavoPri3(r.CPri) + "} - (" + r.Login + ")" + DiskMark(r);
    el.push_back({key, node});
  }
  // 6. One top node per key, found by its text cut to the key width.
  QHash<QString, QTreeWidgetItem*> tops;
  auto top_of = [&](const QString& key) { return tops.value(Key(key), nullptr); };
  for (const Element& e : el) {
    // A key that already has its node is passed over, ignoring case and outer blanks. Row keys are
    // never longer than key_w, so the cut can shorten only the system line.
    if (top_of(e.Key)) continue;
    auto* n = new QTreeWidgetItem(tree, QStringList(e.Key));
    const QString cut = Key(e.Key.left(key_w));
    if (!tops.contains(cut)) tops.insert(cut, n);
  }
  // 7. The children (the system line has no node text of its own).
  bool placed = true;
  // All top nodes exist by now, so the first pass places every child and the second finds nothing
  // to do and ends the loop.
  for (int pass = 0; pass < 21 && placed; ++pass) {
    placed = false;
    for (Element& e : el) {
      if (e.Placed || e.Node.isEmpty()) continue;
      if (QTreeWidgetItem* t = top_of(e.Key)) {
        new QTreeWidgetItem(t, QStringList(e.Node));
        e.Placed = placed = true;
      }
    }
  }
  // 8.
  Finish(tree);
  tree->setUpdatesEnabled(true);
  return caption;
}

QString Display_AP_Descendants(QTreeWidget* tree, const std::vector<KavoTreeRow>& rows, const KavoTreeContext& ctx) {
  // 1.
  const int obj_w = ObjectWidth(rows);
  const QString caption = "Process Descendants Tree for " + ctx.DisplayCaption;
  tree->setUpdatesEnabled(false);
  tree->clear();
  struct Element {
    QString Name, Parent, Info;
    bool Placed = false;
  };
  // 2, 3.
  std::vector<Element> el;
  el.reserve(rows.size() + 1);
  el.push_back({" " + ctx.SystemName + " ", QString(), ctx.StatusText});
  for (const KavoTreeRow& r : rows) {
    if (r.TreeName.isEmpty()) continue;
    el.push_back({r.TreeName, r.TreeAncestor,
                  "[" + KavoPadRight(ObjectOf(r), obj_w) + "] - {" + KavoPri3(r.CPri) + "} - (" + r.Login + ")" +
                      DiskMark(r)});
  }
  // 4. Parents that are not among the rows: an element of their own.
  QHash<QString, int> names;
  for (size_t i = 0; i < el.size(); ++i) names.insert(el[i].Name, int(i));
  for (size_t i = 0; i < el.size(); ++i) {
    // A copy, not a reference: push_back below may move the elements. The loop also reaches the
    // appended ones, but they have no parent of their own and add nothing.
    const QString p = el[i].Parent;
    if (p.trimmed().isEmpty() || names.contains(p)) continue;
    names.insert(p, int(el.size()));
    el.push_back({p, QString(), QString()});
  }
  // The name takes at least 16 places, so the info never reaches into the first 15 characters by
  // which the nodes are looked up.
  auto text = [](const Element& e) { return KavoPadRight(e.Name, std::max(16, int(e.Name.size()))) + e.Info; };
  // The nodes by their text cut to 15, trimmed and upper-cased; the first in
  // tree order wins where several share it.
  QHash<QString, std::vector<QTreeWidgetItem*>> by_name;
  auto add = [&](QTreeWidgetItem* n) { by_name[Key(n->text(0).left(15))].push_back(n); };
  auto first = [&](const QString& parent) -> QTreeWidgetItem* {
    auto it = by_name.constFind(Key(parent));
    if (it == by_name.constEnd() || it->empty()) return nullptr;
    QTreeWidgetItem* best = it->front();
    if (it->size() > 1) {
      std::vector<int> best_path = PathOf(best);
      for (QTreeWidgetItem* n : *it)
        if (std::vector<int> p = PathOf(n); p < best_path) {
          best = n;
          best_path = std::move(p);
        }
    }
    return best;
  };
  // 5.
  for (Element& e : el)
    if (e.Parent.trimmed().isEmpty()) {
      add(new QTreeWidgetItem(tree, QStringList(text(e))));
      e.Placed = true;
    }
  // 6.
  bool placed = true;
  // A child can be placed only after its parent. With rows in the order C, B, A, where A is a top
  // node, B its child and C the child of B, the first pass places B, the second C, the third
  // nothing, which ends the loop.
  for (int pass = 0; pass < 21 && placed; ++pass) {
    placed = false;
    for (Element& e : el) {
      if (e.Placed) continue;
      if (QTreeWidgetItem* p = first(e.Parent)) {
        add(new QTreeWidgetItem(p, QStringList(text(e))));
        e.Placed = placed = true;
      }
    }
  }
  // 7.
  Finish(tree);
  tree->setUpdatesEnabled(true);
  return caption;
}

// Steps into the first child if there is one, else up through the ancestors until one has a next
// sibling. A null item starts at the first node.
QTreeWidgetItem* KavoTreeNext(QTreeWidget* tree, QTreeWidgetItem* item) {
  if (!item) return tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr;
  if (item->childCount() > 0) return item->child(0);
  for (QTreeWidgetItem* i = item; i; i = i->parent()) {
    QTreeWidgetItem* parent = i->parent();
    const int at = parent ? parent->indexOfChild(i) : tree->indexOfTopLevelItem(i);
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    if (at + 1 < count) return parent ? parent->child(at + 1) : tree->topLevelItem(at + 1);
  }
  return nullptr;
}

// The node passed as after is not tested itself, so repeated calls move on and do not return the
// same hit. An empty text is contained in every node and matches the first one tried.
QTreeWidgetItem* KavoTreeFind(QTreeWidget* tree, const QString& text, QTreeWidgetItem* after) {
  const QString want = Key(text);
  for (QTreeWidgetItem* i = KavoTreeNext(tree, after); i; i = KavoTreeNext(tree, i))
    if (Key(i->text(0).left(19)).contains(want)) return i;
  return nullptr;
}

// In the descendants tree the padding behind the name supplies the blank: a node text starting
// with $AB and blanks gives $AB.
QString KavoTreePickedName(const QString& node_text) {
  QString t = node_text;
  while (!t.isEmpty() && t.front() == ' ') t.remove(0, 1);
  const qsizetype blank = t.indexOf(' ');
  if (blank < 0) return QString();
  return t.left(blank).trimmed();
}

// Walks the nodes, not the visible rows, so closed branches are written too. A null tree gives no
// lines, but the file is still asked for.
bool KavoSaveTreeText(const QTreeWidget* tree, const QString& path, QString* error) {
  KavoTreeLines lines;
  std::function<void(const QTreeWidgetItem*, int)> walk = [&](const QTreeWidgetItem* it, int level) {
    lines.emplace_back(level, it->text(0));
    for (int i = 0; i < it->childCount(); ++i) walk(it->child(i), level + 1);
  };
  if (tree)
    for (int i = 0; i < tree->topLevelItemCount(); ++i) walk(tree->topLevelItem(i), 0);
  return KavoWriteTreeFile(path, lines, error);
}
