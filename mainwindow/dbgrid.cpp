// The object list grid DBGrid1 of the main window (form MainForm).
#include "mainwindow/dbgrid.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>

namespace mainwindow {

namespace {

// The grid's headers. Qt's own size hint of a header measures the titles of up to 200 sections,
// again after every new list, every column width set and every move of the current row (the
// row indicator's titles change). Here a header measures only the titles that can differ: the
// row titles are the current row's indicator or nothing, and a column title is one line unless
// it holds a line break; so the first title, the current row's and those of more than one line
// give what all titles would.
class GridHeader : public QHeaderView {
 public:
  GridHeader(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {
    setSectionsClickable(true);  // as the headers a table view makes itself
  }
  QSize sizeHint() const override {
    if (count() == 0 || !model() || isSectionHidden(0)) return QHeaderView::sizeHint();
    QSize hint = sectionSizeFromContents(0);
    if (orientation() == Qt::Vertical) {
      const int current = selectionModel() ? selectionModel()->currentIndex().row() : -1;
      if (current > 0 && current < count()) hint = hint.expandedTo(sectionSizeFromContents(current));
    } else {
      for (int i = 1; i < count(); ++i)
        if (model()->headerData(i, Qt::Horizontal).toString().contains(QLatin1Char('\n')))
          hint = hint.expandedTo(sectionSizeFromContents(i));
    }
    return hint;
  }
};

}  // namespace

DBGrid::DBGrid(QWidget* parent) : QTableView(parent) {
  setHorizontalHeader(new GridHeader(Qt::Horizontal, this));
  setVerticalHeader(new GridHeader(Qt::Vertical, this));
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setTabKeyNavigation(true);
  setShowGrid(true);
  setAlternatingRowColors(false);
  horizontalHeader()->setVisible(true);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  verticalHeader()->setVisible(true);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(18);
  verticalHeader()->setMinimumWidth(14);
  verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
  verticalHeader()->setHighlightSections(false);
  // The selection stays visible when the grid has no focus.
  QPalette p = palette();
  p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
  p.setColor(QPalette::Inactive, QPalette::HighlightedText,
             p.color(QPalette::Active, QPalette::HighlightedText));
  setPalette(p);
}

void DBGrid::keyPressEvent(QKeyEvent* event) {
  emit keyDown(event->key(), event->modifiers());
  QTableView::keyPressEvent(event);
}

}  // namespace mainwindow
