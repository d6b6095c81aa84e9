// The login dialog TUserLogin (form UserLogin) and the Enter-as-Tab filter of its fields.
#include "app/userlogin.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "access/providers.h"
#include "statements/quoting.h"
#include "widgets/placedlayout.h"

namespace app {

bool EnterAsTab::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
        button->click();
        return true;
      }
      if (auto* w = qobject_cast<QWidget*>(watched)) {
        if (QWidget* top = w->window()) {
          // Like Tab: the next control in the tab order.
          QWidget* next = w->nextInFocusChain();
          while (next && next != w &&
                 (!(next->focusPolicy() & Qt::TabFocus) || !next->isEnabled() ||
                  !next->isVisible() || next->window() != top))
            next = next->nextInFocusChain();
          if (next) next->setFocus(Qt::TabFocusReason);
        }
        return true;
      }
    }
  }
  return QObject::eventFilter(watched, event);
}

std::function<void(TUserLogin*)>& TUserLogin::whenShown() {
  static std::function<void(TUserLogin*)> hook;
  return hook;
}

TUserLogin::TUserLogin(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("UserLogin"));
  setWindowTitle(QStringLiteral("User Login"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(254, 174);

  Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameShape(QFrame::Box);
  Bevel1->setFrameShadow(QFrame::Sunken);
  widgets::place(Bevel1, QRect(6, 6, 242, 162));

  auto label = [this](const char* name, const QString& text, int y) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QString::fromLatin1(name));
    widgets::place(l, QRect(24, y, 200, 15));
    return l;
  };
  auto edit = [this](const char* name, int y) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    widgets::place(e, QRect(24, y, 206, 21));
    return e;
  };
  Label1 = label("Label1", QStringLiteral("User name"), 12);
  Edit1 = edit("Edit1", 28);
  Label2 = label("Label2", QStringLiteral("Password"), 54);
  Edit2 = edit("Edit2", 70);
  Edit2->setEchoMode(QLineEdit::Password);
  Edit2->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // every character as "*"
  Label3 = label("Label3", QStringLiteral("Database Name"), 96);
  Edit3 = edit("Edit3", 112);
  Edit3->setToolTip(QStringLiteral(
      "<p>The database to sign on to:</p><ul>"
      "<li>a database file, by its path or by its bare name in the data folder (the embedded "
      "engine);</li>"
      "<li><b>odbc:</b><i>NAME</i> for the ODBC data source NAME of odbc.ini, or an ODBC "
      "connection string that starts with <b>DSN=</b> or <b>Driver=</b>;</li>"
      "<li>any other name, an Oracle net service name (ORCL) or an Easy Connect string "
      "(host:1521/service): a real Oracle server, through Oracle's ODBC driver.</li></ul>"
      "<p>For a real Oracle server, install Oracle Instant Client with its ODBC package and "
      "register the driver in odbcinst.ini (the Instant Client's odbc_update_ini.sh does it).</p>"));
  Label1->setBuddy(Edit1);
  Label2->setBuddy(Edit2);
  Label3->setBuddy(Edit3);

  BitBtn1 = new QPushButton(QStringLiteral("&Login"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  widgets::place(BitBtn1, QRect(40, 139, 75, 25));
  BitBtn2 = new QPushButton(QStringLiteral("&Exit"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  widgets::place(BitBtn2, QRect(139, 139, 75, 25));
  for (QPushButton* b : {BitBtn1, BitBtn2}) {
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setFocusPolicy(Qt::StrongFocus);
  }
  // A database file named here starts opening at once: on a large schema, reading it is most
  // of a sign-on, and the user still has the Login button to press.
  connect(Edit3, &QLineEdit::textChanged, this, [](const QString& name) { dbaccess::openAhead(name); });
  connect(BitBtn1, &QPushButton::clicked, this, &TUserLogin::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TUserLogin::BitBtn2Click);

  setTabOrder(Edit1, Edit2);
  setTabOrder(Edit2, Edit3);
  setTabOrder(Edit3, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);

  JvEnterAsTab1 = new EnterAsTab(this);
  JvEnterAsTab1->setObjectName(QStringLiteral("JvEnterAsTab1"));
  for (QWidget* w : std::initializer_list<QWidget*>{Edit1, Edit2, Edit3, BitBtn1, BitBtn2})
    w->installEventFilter(JvEnterAsTab1);
}

void TUserLogin::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centred over the main window (over the screen while the main window is still hidden).
  QRect over;
  if (QWidget* p = parentWidget(); p && p->isVisible()) over = p->frameGeometry();
  else if (QScreen* s = QGuiApplication::primaryScreen()) over = s->availableGeometry();
  if (over.isValid()) move(over.center() - rect().center());
  FormShow();
  if (whenShown()) {
    auto hook = whenShown();
    QTimer::singleShot(0, this, [this, hook] { hook(this); });
  }
}

void TUserLogin::FormShow() {
  Edit1->clear();
  Edit2->clear();
  Edit3->clear();
  activateWindow();
  Edit1->setFocus(Qt::OtherFocusReason);
}

void TUserLogin::BitBtn1Click() {
  userName_ = statements::upperAtoZ(Edit1->text());
  password_ = statements::upperAtoZ(Edit2->text());
  databaseName_ = Edit3->text();
  exit_ = false;
  done(QDialog::Accepted);
}

void TUserLogin::BitBtn2Click() {
  exit_ = true;
  done(QDialog::Rejected);
}

}  // namespace app
