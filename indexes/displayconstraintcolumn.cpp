// The constraint column window TDisplayConstraintColumn (form DisplayConstraintColumn).
#include "indexes/displayconstraintcolumn.h"

#include <QFrame>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>

#include "access/access.h"
#include "indexes/dialogframe.h"
#include "indexes/indexstatements.h"
#include "widgets/application.h"
#include "widgets/datasetmodel.h"
#include "widgets/placedlayout.h"

namespace indexes {

namespace {

struct GridColumn {
  const char* field;
  int width;
};

constexpr GridColumn kColumns[] = {
    {"CONSTRAINT_NAME", 150}, {"TABLE_NAME", 150}, {"COLUMN_NAME", 150},
    {"POSITION", 120},        {"OWNER", 150},
};

}  // namespace

TDisplayConstraintColumn::TDisplayConstraintColumn(dbaccess::Connection& connection,
                                                   QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("DisplayConstraintColumn"));
  setWindowTitle(QStringLiteral("Display Constraint Column"));
  makeFixedDialog(this, 536, 348);

  ADODataSet1 = new dbaccess::DataSet(connection, this);
  ADODataSet1->setObjectName(QStringLiteral("ADODataSet1"));
  QStringList fields;
  for (const GridColumn& c : kColumns) fields << QString::fromLatin1(c.field);
  model_ = new widgets::DataSetModel(ADODataSet1, this);
  model_->setRowIndicator(false);
  model_->setFixedColumns(fields);
  connect(model_, &widgets::DataSetModel::readFailed, this,
          [this](const std::exception& e) { widgets::reportError(this, e); });

  Bevel1 = makeBevel(this, QStringLiteral("Bevel1"), QRect(0, 0, 536, 298));
  Bevel2 = makeBevel(this, QStringLiteral("Bevel2"), QRect(0, 298, 536, 50));

  DBGrid1 = new QTableView(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  widgets::place(DBGrid1, QRect(0, 0, 536, 298));
  DBGrid1->setModel(model_);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
  DBGrid1->setWordWrap(false);
  DBGrid1->verticalHeader()->hide();
  DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
  DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  DBGrid1->horizontalHeader()->setStretchLastSection(false);
  for (int i = 0; i < int(std::size(kColumns)); ++i)
    DBGrid1->setColumnWidth(i, kColumns[i].width);

  BitBtn1 = makeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("&Close"),
                       QRect(16, 312, 75, 25));
  setTabOrder(DBGrid1, BitBtn1);
  widgets::onSignal(BitBtn1, &QPushButton::clicked, this, &TDisplayConstraintColumn::BitBtn1Click);
}

TDisplayConstraintColumn::~TDisplayConstraintColumn() {
  // The view lets go of the model, and the model goes, before the data set under it.
  DBGrid1->setModel(nullptr);
  delete model_;
  delete ADODataSet1;
}

void TDisplayConstraintColumn::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  // A listing that fails is reported; the window opens all the same with an empty grid.
  widgets::guarded(this, [this]() { FormShow(); });
}

void TDisplayConstraintColumn::FormShow() {
  ADODataSet1->close();
  ADODataSet1->setCommandText(
      constraintColumnsStatement(listingMode_, tableName_, constraintName_));
  ADODataSet1->open();
}

void TDisplayConstraintColumn::BitBtn1Click() { done(QDialog::Accepted); }

}  // namespace indexes
