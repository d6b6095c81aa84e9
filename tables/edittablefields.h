// The table columns viewer TEditTableFields (form EditTableFields). Lists the columns of one table
// with position, name, type, length, scale and nullability; primary-key rows yellow, unique rows
// light blue, the nullability as a tick or a cross. It only shows.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QSet>
#include <QStyledItemDelegate>

#include <memory>

class QLabel;
class QPushButton;
class QTableView;
class QFrame;

namespace dbaccess {
class Connection;
class DataSet;
}  // namespace dbaccess

namespace tables {

// The unique rows' colour, 16773087 as the system stores colours (blue, green, red bytes):
// red 223, green 239, blue 255.
inline QColor uniqueRowColor() { return QColor(223, 239, 255); }
inline QColor primaryKeyRowColor() { return QColor(255, 255, 0); }

// The key queries of the viewer: the columns of the index enforcing the table's primary key
// ("P") or its unique constraints ("U").
QString keyColumnQuery(const QString& constraintType, const QString& table);

// The column rows of the viewer's data set, as the grid shows them.
class TableFieldsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static const QStringList& fieldNames();  // COLUMN_ID ... NULLABLE, the grid's columns in order

  explicit TableFieldsModel(dbaccess::DataSet& rows, QObject* parent = nullptr);
  void reset();  // after the data set was opened or closed
  void setCurrentRow(int row);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

 private:
  dbaccess::DataSet& rows_;
  QList<int> fieldIndex_;
  int shown_ = 0;
  int current_ = -1;
};

// Paints the key colours and the nullability pictures.
class TableFieldsDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  TableFieldsDelegate(const QSet<QString>* primaryKey, const QSet<QString>* unique,
                      const QList<QPixmap>* images, QObject* parent = nullptr);
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  const QSet<QString>* primaryKey_;
  const QSet<QString>* unique_;
  const QList<QPixmap>* images_;
};

class TEditTableFields : public QDialog {
  Q_OBJECT
 public:
  TEditTableFields(dbaccess::Connection& connection, const QString& owner, QWidget* parent);
  ~TEditTableFields() override;

  // Stores the table name, sets the caption and opens the column rows. Throws on a query error.
  void load(const QString& tableName);
  QString tableName() const { return tableName_; }

  QTableView* DBGrid1;
  QFrame* Panel1;
  QPushButton* BitBtn1;  // &Save
  QPushButton* BitBtn2;  // &Cancel
  QPushButton* BitBtn3;  // &Close
  QLabel* Shape1;        // the "Primary Key" legend
  QLabel* Shape2;        // the "Unique" legend

  std::unique_ptr<dbaccess::DataSet> ADODataSet1;
  std::unique_ptr<dbaccess::DataSet> Ado_Primarykeys;
  std::unique_ptr<dbaccess::DataSet> Ado_Unique;
  // 0 an empty check box, 1 a red cross, 2 a green tick (16 by 16).
  QList<QPixmap> ImageList1;

  const QSet<QString>& primaryKeyColumns() const { return primaryKey_; }
  const QSet<QString>& uniqueColumns() const { return unique_; }
  TableFieldsModel* model() const { return model_; }

 public slots:
  void FormShow();
  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtn3Click();
  void reject() override;  // the window ends only through its buttons

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void FormClose();

  QString owner_;
  QString tableName_;
  TableFieldsModel* model_;
  QSet<QString> primaryKey_;
  QSet<QString> unique_;
};

// The pictures of the nullability column.
QList<QPixmap> nullabilityImages();

}  // namespace tables
