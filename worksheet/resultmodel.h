// The rows of a worksheet query for the result grid: read-only, read from the query's cursor as
// the grid scrolls (the first rows at once, kFetchChunk more each time the view asks), NULL shown
// as "(null)" in grey italics, numbers right-aligned.
#pragma once

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QStringList>

#include <memory>

#include "access/access.h"
#include "worksheet/resultrows.h"

namespace worksheet {

class ResultModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kFetchChunk = 256;
  // How NULL shows in the grid (copies and exports give the empty text).
  static QString nullText() { return QStringLiteral("(null)"); }
  // Role of a value's NULL-ness (bool).
  static constexpr int NullRole = Qt::UserRole + 1;

  explicit ResultModel(QObject* parent = nullptr);
  ~ResultModel() override;

  // Shows the rows of a query (taking them over; the rows read so far at once), or nothing with
  // null. When `connection` closes, no more rows are read (those read stay).
  void setResult(std::unique_ptr<ResultRows> result, dbaccess::Connection* connection = nullptr);
  ResultRows* result() const { return rows_.get(); }

  // While off, the views cannot make the model read rows (the session is busy elsewhere).
  void setFetchingAllowed(bool on) { fetching_ = on; }
  // True when every row of the query has been read.
  bool allRead() const;
  // Reads up to `rows` more rows now; returns how many were added. Throws DbError.
  int readMore(int rows);

  // A cell as copied and exported: NULL as the empty text, numbers as decimal text, dates as
  // yyyy-MM-dd [HH:mm:ss], binary values as hexadecimal digits.
  QString cellText(int row, int column) const;
  bool isNull(int row, int column) const;
  QStringList titles() const;
  bool isNumber(int column) const;

  // Column widths fitted to the content: for each column the widest of its title and of the
  // cells of the rows read so far (at most `sampleRows`), plus a margin, at most `maxWidth`.
  QList<int> fittedWidths(const QFontMetrics& cells, const QFontMetrics& titles,
                          int sampleRows = 1000, int maxWidth = 400) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

 signals:
  // Rows were added (after a fetch) or the result changed.
  void rowsRead();
  // Reading more rows as the grid scrolled failed (the statement was cancelled, the connection
  // closed): no more rows are read for this result.
  void fetchFailed(const QString& message);

 private:
  std::unique_ptr<ResultRows> rows_;
  QMetaObject::Connection closing_;
  int rowCount_ = 0;
  int columns_ = 0;
  bool fetching_ = true;
};

}  // namespace worksheet
