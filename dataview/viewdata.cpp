// The data viewer TViewdata (form Viewdata).
#include "dataview/viewdata.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QToolButton>

#include "dataview/datagrid.h"
#include "dataview/datagridmodel.h"
#include "dataview/fieldtext.h"
#include "dataview/utf8_dbgrid.h"
#include "statements/quoting.h"
#include "widgets/application.h"
#include "widgets/datasetmodel.h"
#include "widgets/prompts.h"

namespace dataview {

namespace {
constexpr int kTopBand = 40;
constexpr int kBottomPanel = 41;
// Rows from which a sort shows its progress at once.
constexpr int kLargeSort = 50000;
}  // namespace

QString TViewdata::selectStatement(const QString& tableName) {
  return QStringLiteral("Select * from ") + statements::quoteName(tableName);
}

TViewdata::TViewdata(dbaccess::Connection& connection, QWidget* parent)
    : QDialog(parent), ADODataSet1(connection) {
  setObjectName(QStringLiteral("Viewdata"));
  setWindowTitle(QStringLiteral("View data"));
  // A resizable border without border icons: the window ends only through "&Close".
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setSizeGripEnabled(false);
  QFont f = font();
  f.setPointSize(8);
  setFont(f);
  resize(544, 375);
  setMinimumSize(200, kTopBand + kBottomPanel + 40);

  Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);

  Label1 = new QLabel(QStringLiteral("Character Set"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->move(15, 10);
  // The label ends before the combo box: a font wider than the one the window was laid out in
  // is made a little smaller for it.
  {
    QFont lf = f;
    while (QFontMetrics(lf).horizontalAdvance(Label1->text()) > 88 - 15 - 3 && lf.pointSizeF() > 6)
      lf.setPointSizeF(lf.pointSizeF() - 0.5);
    if (lf != f) Label1->setFont(lf);
  }
  Label1->adjustSize();

  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->addItems({QStringLiteral("Windows"), QStringLiteral("UTF-8")});
  ComboBox1->setEditable(false);
  ComboBox1->setCurrentIndex(0);
  ComboBox1->setGeometry(88, 8, 145, ComboBox1->sizeHint().height());

  SpeedButton1 = new QToolButton(this);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton1->setText(QStringLiteral("Del"));
  SpeedButton1->setFocusPolicy(Qt::NoFocus);
  SpeedButton1->setGeometry(496, 8, 23, 22);

  DataSource1 = new DataGridModel(ADODataSet1, this);
  connect(DataSource1, &DataGridModel::refused, this,
          [this](const std::exception& e) { widgets::reportError(this, e); });

  DBGrid1 = new DataGrid(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->horizontalHeader()->setFont(f);
  DBGrid1->setModel(DataSource1);

  UTF8_DBGRID1 = new TUTF8_DBGRID(this);
  UTF8_DBGRID1->setObjectName(QStringLiteral("UTF8_DBGRID1"));
  UTF8_DBGRID1->horizontalHeader()->setFont(f);
  UTF8_DBGRID1->setModel(DataSource1);
  UTF8_DBGRID1->hide();

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);

  BitBtn1 = new QPushButton(QStringLiteral("&Close"), Panel1);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setAutoDefault(false);
  BitBtn1->setDefault(false);
  BitBtn1->setGeometry(24, 8, 75, 25);

  layoutControls();

  DBGrid1->readAllRows = [this]() { return readAllRows(); };
  UTF8_DBGRID1->readAllRows = [this]() { return readAllRows(); };

  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!shown_ || closing_) return;
    // A changed row is written before the rows are read again; a refused one keeps the
    // character set as it was, and the row in edit mode.
    if (!shownGrid()->leaveRow(-1)) {
      const QSignalBlocker block(ComboBox1);
      ComboBox1->setCurrentIndex(CharsetMode == 1 ? 0 : 1);
      return;
    }
    (void)index;
    widgets::guarded(this, [this]() { ComboBox1Change(); });
  });
  connect(DBGrid1, &DataGrid::titleClick, this, [this](int column) {
    widgets::guarded(this, [this, column]() { DBGrid1TitleClick(column); });
  });
  connect(UTF8_DBGRID1, &DataGrid::titleClick, this, [this](int column) {
    widgets::guarded(this, [this, column]() { UTF8_DBGRID1TitleClick(column); });
  });
  connect(SpeedButton1, &QToolButton::clicked, this,
          [this]() { widgets::guarded(this, [this]() { SpeedButton1Click(); }); });
  connect(BitBtn1, &QPushButton::clicked, this, [this]() { BitBtn1Click(); });
}

TViewdata::~TViewdata() {
  // The grids go before the model and the data set they show.
  delete DBGrid1;
  delete UTF8_DBGRID1;
  delete DataSource1;
  DBGrid1 = nullptr;
  UTF8_DBGRID1 = nullptr;
  DataSource1 = nullptr;
}

void TViewdata::layoutControls() {
  const int w = width();
  const int h = height();
  Bevel1->setGeometry(0, 0, w, kTopBand);
  Bevel1->lower();
  const QRect gridPlace(0, kTopBand, w, qMax(0, h - kTopBand - kBottomPanel));
  DBGrid1->setGeometry(gridPlace);
  UTF8_DBGRID1->setGeometry(gridPlace);
  Panel1->setGeometry(0, h - kBottomPanel, w, kBottomPanel);
}

void TViewdata::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  layoutControls();
}

DataGrid* TViewdata::shownGrid() const {
  return CharsetMode == 2 ? static_cast<DataGrid*>(UTF8_DBGRID1) : DBGrid1;
}

void TViewdata::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  shown_ = true;
  // Centred over the main window.
  if (QWidget* owner = parentWidget()) {
    const QRect area = owner->window()->frameGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  // An error while the window is being shown is reported; the window opens all the same.
  widgets::guarded(this, [this]() { FormShow(); });
}

void TViewdata::FormShow() {
  UTF8_DBGRID1->OkCaption = QStringLiteral("&Ok");
  UTF8_DBGRID1->CancelCaption = QStringLiteral("&Cancel");
  UTF8_DBGRID1->Prompt = QStringLiteral("Input value :");
  UTF8_DBGRID1->EditorCaption = QStringLiteral("Edit value");
  CharsetMode = 1;
  readRows();
}

void TViewdata::ComboBox1Change() { readRows(); }

void TViewdata::readRows() {
  CharsetMode = ComboBox1->currentIndex() == 0 ? 1 : 2;
  // A changed row has been written by the caller; what is left is closed below.
  DBGrid1->discardOpenEditor();
  UTF8_DBGRID1->discardOpenEditor();
  UTF8_DBGRID1->setVisible(CharsetMode == 2);
  DBGrid1->setVisible(CharsetMode == 1);
  DataGrid* grid = shownGrid();

  DataSource1->close();
  DataSource1->open(selectStatement(ViewedTableName));

  // The sort order chosen stays in force for the rest of the window's life.
  if (!sortField_.isEmpty() && ADODataSet1.fieldIndex(sortField_) >= 0) sortRows(sortField_);

  widgets::applyColumnWidths(grid, ADODataSet1);
  if (CharsetMode == 2) UTF8_DBGRID1->setEditButtons(true);

  if (DataSource1->rowCount() > 0) {
    grid->setCurrentIndex(DataSource1->index(0, 0));
    grid->scrollToTop();
  }
  if (isVisible()) grid->setFocus();
}

bool TViewdata::readAllRows() {
  QProgressDialog progress(QStringLiteral("Reading rows..."), QStringLiteral("Cancel"), 0, 0, this);
  progress.setWindowTitle(QStringLiteral("View data"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(0);
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  progress.hide();
  QElapsedTimer clock;
  clock.start();
  return DataSource1->readAll([&](int rows) {
    if (!progress.isVisible()) {
      if (clock.elapsed() < progressDelayMs) return true;
      progress.show();
    }
    progress.setLabelText(QStringLiteral("Reading rows... %1").arg(QLocale().toString(rows)));
    QCoreApplication::processEvents();
    return !progress.wasCanceled();
  });
}

namespace {
// Sorts through `sort` with a dialog telling what is being sorted shown meanwhile.
template <typename Sort>
void sortShowingProgress(QWidget* parent, const QString& what, Sort sort) {
  QProgressDialog progress(what, QString(), 0, 0, parent);
  progress.setWindowTitle(QStringLiteral("View data"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(0);
  progress.show();
  progress.repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  sort();
}
}  // namespace

bool TViewdata::sortRows(const QString& fieldName) {
  // A table the database sorts: its rows are read again in order, as the grid needs them. The
  // database sorts all of them before the first comes: when many have been read already the
  // wait is shown.
  if (ADODataSet1.sortsInDatabase(fieldName)) {
    const int read = DataSource1->rowCount();
    if (read < kLargeSort) {
      DataSource1->sortBy(fieldName);
      return true;
    }
    const QString what =
        DataSource1->canFetchMore(QModelIndex())
            ? QStringLiteral("Sorting %1 rows or more...").arg(QLocale().toString(read))
            : QStringLiteral("Sorting %1 rows...").arg(QLocale().toString(read));
    sortShowingProgress(this, what, [&]() { DataSource1->sortBy(fieldName); });
    return true;
  }
  QElapsedTimer clock;
  clock.start();
  if (!readAllRows()) return false;
  if (clock.elapsed() > progressDelayMs || DataSource1->rowCount() >= kLargeSort) {
    sortShowingProgress(this,
                        QStringLiteral("Sorting %1 rows...")
                            .arg(QLocale().toString(DataSource1->rowCount())),
                        [&]() { DataSource1->sortBy(fieldName); });
    return true;
  }
  DataSource1->sortBy(fieldName);
  return true;
}

void TViewdata::titleClick(DataGrid* grid, int column) {
  if (!ADODataSet1.isOpen() || column < 0 || column >= ADODataSet1.fieldCount()) return;
  const dbaccess::FieldDef& field = ADODataSet1.fieldDef(column);
  if (field.type == dbaccess::FieldType::LargeText || field.type == dbaccess::FieldType::LargeBinary ||
      field.calculated)
    return;
  // A changed row is written before the rows are put in order.
  if (!grid->leaveRow(-1)) return;
  grid->discardOpenEditor();
  const QString name = field.name;
  if (!sortRows(name)) return;
  sortField_ = name;
  grid->goToRow(DataSource1->currentRow());
}

void TViewdata::DBGrid1TitleClick(int column) { titleClick(DBGrid1, column); }

void TViewdata::UTF8_DBGRID1TitleClick(int column) { titleClick(UTF8_DBGRID1, column); }

void TViewdata::SpeedButton1Click() {
  if (widgets::prompts().message(this, QCoreApplication::applicationName(),
                                 QStringLiteral("Do you want to delete this record"),
                                 widgets::Icon::Question,
                                 QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  DataGrid* grid = shownGrid();
  grid->discardOpenEditor();
  DataSource1->deleteCurrentRow();
  grid->goToRow(DataSource1->currentRow());
}

void TViewdata::BitBtn1Click() {
  // A changed row is written before the window closes; a refused one keeps the window open with
  // the row in edit mode, so that nothing typed is lost.
  if (ADODataSet1.isOpen() && !shownGrid()->leaveRow(-1)) return;
  FormClose();
  done(QDialog::Accepted);
}

void TViewdata::FormClose() {
  closing_ = true;
  // What is left unwritten here is an untouched editor: close it.
  if (DBGrid1) DBGrid1->discardOpenEditor();
  if (UTF8_DBGRID1) UTF8_DBGRID1->discardOpenEditor();
  DataSource1->close();
}

void TViewdata::reject() {}

void TViewdata::closeEvent(QCloseEvent* event) { event->ignore(); }

}  // namespace dataview
