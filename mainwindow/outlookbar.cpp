// The navigation bar of the main window (form MainForm).
#include "mainwindow/outlookbar.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace mainwindow {

namespace {

// A large button of the bar: a flat face with its caption in white, wrapped over two lines when
// it is wider than the bar.
class NavButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

  QSize sizeHint() const override {
    const QFontMetrics fm(font());
    const QRect r = fm.boundingRect(QRect(0, 0, textWidth(), 1000),
                                    Qt::AlignCenter | Qt::TextWordWrap, plainText());
    return QSize(140, std::max(40, r.height() + 16));
  }
  QSize minimumSizeHint() const override { return QSize(40, sizeHint().height()); }

 protected:
  void enterEvent(QEnterEvent* e) override {
    hover_ = true;
    update();
    QPushButton::enterEvent(e);
  }
  void leaveEvent(QEvent* e) override {
    hover_ = false;
    update();
    QPushButton::leaveEvent(e);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    if (isEnabled() && isDown()) {
      p.fillRect(r, QColor(0x5a, 0x60, 0x68));
      p.setPen(QColor(0x2c, 0x38, 0x45));
      p.drawRect(r);
    } else if (isEnabled() && hover_) {
      p.setPen(QColor(0xd8, 0xdd, 0xe3));
      p.drawRect(r);
    }
    p.setPen(isEnabled() ? QColor(Qt::white) : QColor(0xb4, 0xb8, 0xbd));
    p.setFont(font());
    p.drawText(rect().adjusted(2, 2, -2, -2), Qt::AlignCenter | Qt::TextWordWrap, plainText());
  }

 private:
  int textWidth() const { return std::max(20, (width() > 20 ? width() : 146) - 4); }
  QString plainText() const {
    QString t = text();
    t.remove(QLatin1Char('&'));
    return t;
  }
  bool hover_ = false;
};

}  // namespace

OutlookBar::OutlookBar(QWidget* parent) : QToolBox(parent) {
  setFrameShape(QFrame::NoFrame);
  // Page titles in white on a dark header; the pages themselves in a darker grey with large flat
  // buttons whose captions are white too.
  setStyleSheet(QStringLiteral(
      "mainwindow--OutlookBar { background: #7a8088; }"
      "mainwindow--OutlookBar::tab { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
      " stop:0 #4a5868, stop:1 #2c3845); color: white;"
      " border: 1px solid #1e262f; border-radius: 0px; padding: 0px 1px; min-height: 20px; }"
      "mainwindow--OutlookBar::tab:selected { background: qlineargradient(x1:0, y1:0, x2:0,"
      " y2:1, stop:0 #3a6fa8, stop:1 #244c78); color: white; }"
      "mainwindow--OutlookBar > QScrollArea, mainwindow--OutlookBar QScrollArea > QWidget >"
      " QWidget { background: #7a8088; }"));
}

int OutlookBar::addButtonPage(const QString& title, const QStringList& captions) {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("Page%1").arg(count()));
  page->setAutoFillBackground(false);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(4, 6, 4, 6);
  layout->setSpacing(4);
  QVector<QPushButton*> list;
  for (const QString& caption : captions) {
    auto* b = new NavButton(caption, page);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    // Long captions wrap inside the bar rather than widen it.
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout->addWidget(b);
    list.append(b);
  }
  layout->addStretch(1);
  buttons_.append(list);
  const int index = addItem(page, title);
  for (QAbstractButton* header : findChildren<QAbstractButton*>(QStringLiteral("qt_toolbox_toolboxbutton")))
    if (!header->property("titlePainted").toBool()) {
      header->setProperty("titlePainted", true);
      header->installEventFilter(this);
    }
  return index;
}

bool OutlookBar::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Paint) return QToolBox::eventFilter(watched, event);
  auto* header = qobject_cast<QAbstractButton*>(watched);
  if (!header) return QToolBox::eventFilter(watched, event);
  int page = -1;
  for (int i = 0; i < count(); ++i)
    if (itemText(i) == header->text()) page = i;
  const bool open = page == currentIndex();
  QPainter p(header);
  const QRect r = header->rect();
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, open ? QColor(0x3a, 0x6f, 0xa8) : QColor(0x4a, 0x58, 0x68));
  g.setColorAt(1, open ? QColor(0x24, 0x4c, 0x78) : QColor(0x2c, 0x38, 0x45));
  p.fillRect(r, g);
  p.setPen(QColor(0x1e, 0x26, 0x2f));
  p.drawRect(r.adjusted(0, 0, -1, -1));
  p.setPen(Qt::white);
  p.setFont(font());
  const QRect text = r.adjusted(5, 0, -3, 0);
  p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
             p.fontMetrics().elidedText(header->text(), Qt::ElideRight, text.width()));
  return true;
}

QPushButton* OutlookBar::button(int page, int index) const {
  if (page < 0 || page >= buttons_.size() || index < 0 || index >= buttons_[page].size())
    return nullptr;
  return buttons_[page][index];
}

int OutlookBar::buttonCount(int page) const {
  return page >= 0 && page < buttons_.size() ? int(buttons_[page].size()) : 0;
}

}  // namespace mainwindow
