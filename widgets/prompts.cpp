#include "widgets/prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>

namespace widgets {

namespace {

QMessageBox::Icon boxIcon(Icon icon) {
  switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::None: break;
  }
  return QMessageBox::NoIcon;
}

class DialogPrompts : public Prompts {
 public:
  QMessageBox::StandardButton message(QWidget* parent, const QString& caption,
                                      const QString& text, Icon icon,
                                      QMessageBox::StandardButtons buttons) override {
    QMessageBox box(boxIcon(icon), caption, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    // With a single button, Esc and the close box answer with that button.
    const QList<QAbstractButton*> all = box.buttons();
    if (all.size() == 1) box.setEscapeButton(all.first());
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (!clicked) return QMessageBox::Cancel;
    return box.standardButton(clicked);
  }

  bool input(QWidget* parent, const QString& caption, const QString& prompt,
             QString& text) override {
    bool ok = false;
    const QString answer =
        QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, text, &ok);
    if (ok) text = answer;
    return ok;
  }

  bool save(QWidget* parent, SaveRequest& request) override {
    QFileDialog dialog(parent, request.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setNameFilters(request.filters);
    if (request.filterIndex >= 1 && request.filterIndex <= request.filters.size())
      dialog.selectNameFilter(request.filters.at(request.filterIndex - 1));
    QString name = request.fileName;
    const int slash = int(name.lastIndexOf(QLatin1Char('/')));
    if (slash >= 0) {
      dialog.setDirectory(slash == 0 ? QStringLiteral("/") : name.left(slash));
      name = name.mid(slash + 1);
    }
    dialog.selectFile(name);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return false;
    request.fileName = files.first();
    const int chosen = int(request.filters.indexOf(dialog.selectedNameFilter()));
    if (chosen >= 0) request.filterIndex = chosen + 1;
    return true;
  }

  void beep() override { QApplication::beep(); }
};

Prompts*& current() {
  static Prompts* p = nullptr;
  return p;
}

}  // namespace

Prompts& prompts() {
  static DialogPrompts dialogs;
  Prompts* p = current();
  return p ? *p : dialogs;
}

void setPrompts(Prompts* p) { current() = p; }

QString errorBoxText(const QString& message) {
  if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
  return message;
}

void showError(QWidget* parent, const QString& message) {
  QString title = QCoreApplication::applicationName();
  if (title.isEmpty()) title = QStringLiteral("Quandrel");
  prompts().message(parent, title, errorBoxText(message), Icon::Error, QMessageBox::Ok);
}

}  // namespace widgets
