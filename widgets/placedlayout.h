// The layout of the fixed-size windows: each control at the place (left, top, width, height in
// pixels of the client area) its form gives it. Every fixed dialog lays out its controls through
// one of these; the resizable windows use Qt's box and grid layouts for their bands.
#pragma once

#include <QLayout>
#include <QList>
#include <QRect>

namespace widgets {

class PlacedLayout : public QLayout {
 public:
  // Becomes the layout of `window`, with no margins and no spacing.
  explicit PlacedLayout(QWidget* window);
  ~PlacedLayout() override;

  // Puts `widget` (a child of the window) at `place`, at once and at every later layout pass;
  // a widget already held moves to its new place.
  void addWidget(QWidget* widget, const QRect& place);
  // The place `widget` was given; an empty rectangle for a widget this layout does not hold.
  QRect place(const QWidget* widget) const;

  // QLayout: an item added without a place sits at the top-left corner at its size hint.
  void addItem(QLayoutItem* item) override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  int count() const override;
  QSize sizeHint() const override;     // the smallest area that holds every place
  QSize minimumSize() const override;  // the same
  void setGeometry(const QRect& rect) override;

 private:
  struct Entry {
    QLayoutItem* item;
    QRect place;
  };
  QList<Entry> entries_;
};

// Puts `widget` at `place` in its parent's PlacedLayout, which is made when the parent has no
// layout yet: the one call with which a fixed window places a control.
void place(QWidget* widget, const QRect& place);
// The same with the size the widget's contents ask for (a label as wide as its text).
void place(QWidget* widget, const QPoint& topLeft);

}  // namespace widgets
