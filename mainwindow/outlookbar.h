// The navigation bar of the main window (form MainForm): pages of large buttons under page titles,
// one page open at a time, and a page-change signal that fires only when the open page really
// changes.
#pragma once

#include <QStringList>
#include <QToolBox>
#include <QVector>

class QPushButton;

namespace mainwindow {

class OutlookBar : public QToolBox {
  Q_OBJECT
 public:
  explicit OutlookBar(QWidget* parent = nullptr);
  // Adds a page with one large button per caption; returns the page's index.
  int addButtonPage(const QString& title, const QStringList& captions);
  QPushButton* button(int page, int index) const;
  int buttonCount(int page) const;

 protected:
  // Paints the page titles: white text on a dark header, over the full width of the bar.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QVector<QVector<QPushButton*>> buttons_;
};

}  // namespace mainwindow
