// The table columns viewer TEditTableFields (form EditTableFields), its model and its drawing.
#include "tables/edittablefields.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

#include "access/access.h"
#include "statements/quoting.h"
#include "statements/columnlisting.h"
#include "widgets/application.h"

namespace tables {

QString keyColumnQuery(const QString& constraintType, const QString& table) {
  return QStringLiteral(
             "SELECT COLUMN_NAME FROM  user_constraints INNER JOIN USER_IND_COLUMNS  ON "
             "user_constraints.INDEX_NAME = USER_IND_COLUMNS.INDEX_NAME  WHERE CONSTRAINT_TYPE = ") +
         statements::quoteLiteral(constraintType) +
         QStringLiteral(" AND user_constraints.TABLE_NAME = ") + statements::quoteLiteral(table);
}

QList<QPixmap> nullabilityImages() {
  const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
  auto image = [dpr](auto draw) {
    QPixmap pm(QSize(16, 16) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return pm;
  };
  QList<QPixmap> images;
  // 0: an empty check box.
  images << image([](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(128, 128, 128));
    p.setBrush(Qt::white);
    p.drawRect(QRect(2, 2, 12, 12));
    p.setPen(QColor(64, 64, 64));
    p.drawLine(3, 3, 13, 3);
    p.drawLine(3, 3, 3, 13);
  });
  // 1: a red cross.
  images << image([](QPainter& p) {
    QPen pen(QColor(210, 0, 0), 2.2, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(QPointF(5, 5), QPointF(11, 11));
    p.drawLine(QPointF(11, 5), QPointF(5, 11));
  });
  // 2: a green tick.
  images << image([](QPainter& p) {
    QPen pen(QColor(0, 150, 0), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    QPainterPath path;
    path.moveTo(4.5, 8.5);
    path.lineTo(7, 11);
    path.lineTo(12, 4.5);
    p.drawPath(path);
  });
  return images;
}

// --- The model ----------------------------------------------------------------------------------

const QStringList& TableFieldsModel::fieldNames() {
  static const QStringList names = {QStringLiteral("COLUMN_ID"),  QStringLiteral("COLUMN_NAME"),
                                    QStringLiteral("DATA_TYPE"),  QStringLiteral("LENGTH"),
                                    QStringLiteral("DATA_SCALE"), QStringLiteral("NULLABLE")};
  return names;
}

TableFieldsModel::TableFieldsModel(dbaccess::DataSet& rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows) {}

void TableFieldsModel::reset() {
  beginResetModel();
  fieldIndex_.clear();
  shown_ = 0;
  current_ = -1;
  if (rows_.isOpen()) {
    for (const QString& name : fieldNames()) fieldIndex_ << rows_.fieldIndex(name);
    shown_ = rows_.fetchedCount();
  }
  endResetModel();
}

void TableFieldsModel::setCurrentRow(int row) {
  const int old = current_;
  current_ = row;
  if (old >= 0 && old < shown_) emit headerDataChanged(Qt::Vertical, old, old);
  if (row >= 0 && row < shown_) emit headerDataChanged(Qt::Vertical, row, row);
}

int TableFieldsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : shown_;
}

int TableFieldsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(fieldNames().size());
}

QVariant TableFieldsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= shown_ || index.column() >= fieldIndex_.size())
    return {};
  if (role == Qt::DisplayRole) {
    const int field = fieldIndex_[index.column()];
    if (field < 0) return QString();
    const QVariant v = rows_.value(index.row(), field);
    return v.isNull() ? QString() : v.toString();
  }
  if (role == Qt::TextAlignmentRole) {
    const bool left = index.column() == 1 || index.column() == 2;
    return QVariant::fromValue(Qt::AlignVCenter | (left ? Qt::AlignLeft : Qt::AlignHCenter));
  }
  return {};
}

QVariant TableFieldsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal) {
    if ((role == Qt::DisplayRole || role == Qt::ToolTipRole) && section >= 0 &&
        section < fieldNames().size())
      return fieldNames()[section];
    return {};
  }
  // The row indicator: a small arrow at the current row.
  if (role == Qt::DisplayRole) return section == current_ ? QStringLiteral("\u25B8") : QString();
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignCenter);
  return {};
}

bool TableFieldsModel::canFetchMore(const QModelIndex& parent) const {
  if (parent.isValid() || !rows_.isOpen()) return false;
  return shown_ < rows_.fetchedCount() || rows_.canFetchMore();
}

void TableFieldsModel::fetchMore(const QModelIndex& parent) {
  if (parent.isValid() || !rows_.isOpen()) return;
  if (shown_ >= rows_.fetchedCount()) rows_.fetchMore(512);
  const int now = rows_.fetchedCount();
  if (now <= shown_) return;
  beginInsertRows(QModelIndex(), shown_, now - 1);
  shown_ = now;
  endInsertRows();
}

// --- The drawing --------------------------------------------------------------------------------

TableFieldsDelegate::TableFieldsDelegate(const QSet<QString>* primaryKey,
                                         const QSet<QString>* unique, const QList<QPixmap>* images,
                                         QObject* parent)
    : QStyledItemDelegate(parent), primaryKey_(primaryKey), unique_(unique), images_(images) {}

namespace {
constexpr int kNameColumn = 1;
constexpr int kNullableColumn = 5;

QString rowColumnName(const QModelIndex& index) {
  return index.sibling(index.row(), kNameColumn).data(Qt::DisplayRole).toString();
}
}  // namespace

void TableFieldsDelegate::initStyleOption(QStyleOptionViewItem* option,
                                          const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  const bool selected = option->state & QStyle::State_Selected;
  if (!selected) {
    const QString name = rowColumnName(index);
    // Unique first, then the primary key, so that a column in both is yellow.
    if (unique_->contains(name)) option->backgroundBrush = uniqueRowColor();
    if (primaryKey_->contains(name)) option->backgroundBrush = primaryKeyRowColor();
  }
  // The nullability shows as pictures, never as "Y" or "N".
  if (index.column() == kNullableColumn) option->text.clear();
}

void TableFieldsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  QStyledItemDelegate::paint(painter, option, index);
  if (index.column() != kNullableColumn || images_->size() < 3) return;
  const QPoint at = option.rect.topLeft() + QPoint(20, 1);
  painter->drawPixmap(at, (*images_)[0]);
  const bool nullable = index.data(Qt::DisplayRole).toString() == QLatin1String("Y");
  painter->drawPixmap(at, (*images_)[nullable ? 2 : 1]);
}

// --- The window ---------------------------------------------------------------------------------

TEditTableFields::TEditTableFields(dbaccess::Connection& connection, const QString& owner,
                                   QWidget* parent)
    : QDialog(parent), owner_(owner) {
  setObjectName(QStringLiteral("EditTableFields"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(508, 420);

  ADODataSet1 = std::make_unique<dbaccess::DataSet>(connection);
  Ado_Primarykeys = std::make_unique<dbaccess::DataSet>(connection);
  Ado_Unique = std::make_unique<dbaccess::DataSet>(connection);
  ImageList1 = nullabilityImages();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  DBGrid1 = new QTableView(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  model_ = new TableFieldsModel(*ADODataSet1, this);
  DBGrid1->setModel(model_);
  DBGrid1->setItemDelegate(new TableFieldsDelegate(&primaryKey_, &unique_, &ImageList1, this));
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->setWordWrap(false);
  DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  DBGrid1->horizontalHeader()->setHighlightSections(false);
  DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  DBGrid1->verticalHeader()->setDefaultSectionSize(18);
  DBGrid1->verticalHeader()->setFixedWidth(12);
  DBGrid1->verticalHeader()->setHighlightSections(false);
  const int widths[] = {30, 150, 100, 50, 80, 60};
  for (int i = 0; i < 6; ++i) DBGrid1->setColumnWidth(i, widths[i]);
  layout->addWidget(DBGrid1, 1);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameShape(QFrame::StyledPanel);
  Panel1->setFixedHeight(41);
  auto* panel = new QHBoxLayout(Panel1);
  panel->setContentsMargins(8, 6, 8, 6);
  auto legend = [this](const QString& name, const QString& text, const QColor& colour) {
    auto* shape = new QLabel(text, Panel1);
    shape->setObjectName(name);
    shape->setAlignment(Qt::AlignCenter);
    shape->setFixedSize(80, 21);
    shape->setAutoFillBackground(true);
    QPalette pal = shape->palette();
    pal.setColor(QPalette::Window, colour);
    pal.setColor(QPalette::WindowText, Qt::black);
    shape->setPalette(pal);
    shape->setFrameShape(QFrame::Box);
    return shape;
  };
  Shape1 = legend(QStringLiteral("Shape1"), QStringLiteral("Primary Key"), primaryKeyRowColor());
  Shape2 = legend(QStringLiteral("Shape2"), QStringLiteral("Unique"), uniqueRowColor());
  panel->addWidget(Shape1);
  panel->addWidget(Shape2);
  panel->addStretch(1);
  auto button = [this, panel](const QString& name, const QString& text) {
    auto* b = new QPushButton(text, Panel1);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setFixedSize(75, 25);
    panel->addWidget(b);
    return b;
  };
  BitBtn1 = button(QStringLiteral("BitBtn1"), QStringLiteral("&Save"));
  BitBtn2 = button(QStringLiteral("BitBtn2"), QStringLiteral("&Cancel"));
  BitBtn3 = button(QStringLiteral("BitBtn3"), QStringLiteral("&Close"));
  layout->addWidget(Panel1);

  widgets::onSignal(BitBtn1, &QPushButton::clicked, this, &TEditTableFields::BitBtn1Click);
  widgets::onSignal(BitBtn2, &QPushButton::clicked, this, &TEditTableFields::BitBtn2Click);
  widgets::onSignal(BitBtn3, &QPushButton::clicked, this, &TEditTableFields::BitBtn3Click);
  connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { model_->setCurrentRow(current.row()); });
}

TEditTableFields::~TEditTableFields() = default;

void TEditTableFields::load(const QString& tableName) {
  tableName_ = tableName;
  setWindowTitle(QStringLiteral("Table name : ") + tableName);
  ADODataSet1->close();
  ADODataSet1->setCommandText(statements::columnListingStatement(tableName, owner_));
  ADODataSet1->open();
  model_->reset();
  if (model_->rowCount() > 0) DBGrid1->setCurrentIndex(model_->index(0, 0));
}

void TEditTableFields::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) widgets::guarded(this, [this] { FormShow(); });
}

void TEditTableFields::FormShow() {
  primaryKey_.clear();
  unique_.clear();
  auto read = [](dbaccess::DataSet& ds, const QString& sql, QSet<QString>& names) {
    ds.close();
    ds.setCommandText(sql);
    ds.open();
    for (ds.first(); !ds.eof(); ds.next())
      names.insert(ds.fieldByName(QStringLiteral("COLUMN_NAME")).asString());
  };
  read(*Ado_Primarykeys, keyColumnQuery(QStringLiteral("P"), tableName_), primaryKey_);
  DBGrid1->viewport()->update();
  read(*Ado_Unique, keyColumnQuery(QStringLiteral("U"), tableName_), unique_);
  DBGrid1->viewport()->update();
}

void TEditTableFields::BitBtn1Click() {}

void TEditTableFields::BitBtn2Click() { done(QDialog::Rejected); }

void TEditTableFields::BitBtn3Click() { done(QDialog::Rejected); }

void TEditTableFields::reject() {}

void TEditTableFields::done(int result) {
  FormClose();
  QDialog::done(result);
}

void TEditTableFields::FormClose() {
  ADODataSet1->close();
  Ado_Primarykeys->close();
  Ado_Unique->close();
  model_->reset();
}

}  // namespace tables
