// The layout of the fixed-size windows (see placedlayout.h).
#include "widgets/placedlayout.h"

#include <QWidget>
#include <QWidgetItem>

namespace widgets {

PlacedLayout::PlacedLayout(QWidget* window) : QLayout(window) {
  setContentsMargins(0, 0, 0, 0);
  setSpacing(0);
}

PlacedLayout::~PlacedLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void PlacedLayout::addWidget(QWidget* widget, const QRect& place) {
  bool held = false;
  for (Entry& e : entries_)
    if (e.item->widget() == widget) {
      e.place = place;
      held = true;
    }
  if (!held) {
    addChildWidget(widget);
    entries_.append({new QWidgetItem(widget), place});
  }
  widget->setGeometry(place.translated(contentsRect().topLeft()));
  invalidate();
}

QRect PlacedLayout::place(const QWidget* widget) const {
  for (const Entry& e : entries_)
    if (e.item->widget() == widget) return e.place;
  return {};
}

void PlacedLayout::addItem(QLayoutItem* item) {
  entries_.append({item, QRect(QPoint(0, 0), item->sizeHint())});
  invalidate();
}

QLayoutItem* PlacedLayout::itemAt(int index) const {
  return index >= 0 && index < entries_.size() ? entries_[index].item : nullptr;
}

QLayoutItem* PlacedLayout::takeAt(int index) {
  if (index < 0 || index >= entries_.size()) return nullptr;
  QLayoutItem* item = entries_.takeAt(index).item;
  invalidate();
  return item;
}

int PlacedLayout::count() const { return int(entries_.size()); }

QSize PlacedLayout::sizeHint() const {
  QRect all;
  for (const Entry& e : entries_) all |= e.place;
  const QMargins m = contentsMargins();
  return QSize(all.right() + 1 + m.left() + m.right(), all.bottom() + 1 + m.top() + m.bottom())
      .expandedTo(QSize(0, 0));
}

QSize PlacedLayout::minimumSize() const { return sizeHint(); }

void PlacedLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  const QPoint origin = contentsRect().topLeft();
  // A widget takes its place exactly: no size hint or size policy narrows it.
  for (const Entry& e : entries_) {
    if (QWidget* w = e.item->widget())
      w->setGeometry(e.place.translated(origin));
    else
      e.item->setGeometry(e.place.translated(origin));
  }
}

void place(QWidget* widget, const QRect& place) {
  QWidget* window = widget->parentWidget();
  Q_ASSERT(window);
  auto* layout = dynamic_cast<PlacedLayout*>(window->layout());
  Q_ASSERT(layout || !window->layout());  // a window lays out its controls one way only
  if (!layout) layout = new PlacedLayout(window);
  layout->addWidget(widget, place);
}

void place(QWidget* widget, const QPoint& topLeft) {
  place(widget, QRect(topLeft, widget->sizeHint()));
}

}  // namespace widgets
