// Date cells as a cursor gives them: the value cellValue makes of their text, and the same value
// read back from the packed rows of a data set (RowStore).
#include <gtest/gtest.h>

#include <QDateTime>

#include <cstring>
#include <iterator>

#include "access/rowcells.h"
#include "access/rowstore.h"

namespace {

struct DateCase {
  const char* text;
  // The wall-clock time it is (taken as UTC), or nullptr when the text is no such date and
  // stays a text.
  const char* iso;
};

const DateCase kDates[] = {
    {"1970-01-01 00:00:00", "1970-01-01T00:00:00.000"},
    {"1969-12-31 23:59:59", "1969-12-31T23:59:59.000"},
    {"2020-01-01", "2020-01-01T00:00:00.000"},
    {"2000-02-29 12:34:56", "2000-02-29T12:34:56.000"},
    {"2024-02-29 00:00:00", "2024-02-29T00:00:00.000"},
    {"1600-03-01 00:00:00", "1600-03-01T00:00:00.000"},
    {"1582-10-10 08:00:00", "1582-10-10T08:00:00.000"},
    {"0001-01-01 00:00:00", "0001-01-01T00:00:00.000"},
    {"9999-12-31 23:59:59.999999", "9999-12-31T23:59:59.999"},
    {"2021-06-30 10:11:12.5", "2021-06-30T10:11:12.500"},
    {"2021-06-30 10:11:12.05", "2021-06-30T10:11:12.050"},
    {"2021-06-30 10:11:12.123456", "2021-06-30T10:11:12.123"},
    {"1900-02-29 00:00:00", nullptr},
    {"2023-02-29", nullptr},
    {"2021-04-31 00:00:00", nullptr},
    {"2021-13-01 00:00:00", nullptr},
    {"2021-00-10 00:00:00", nullptr},
    {"2021-01-00 00:00:00", nullptr},
    {"0000-01-01 00:00:00", nullptr},
    {"2021-01-01 24:00:00", nullptr},
    {"2021-01-01 23:60:00", nullptr},
    {"2021-01-01 23:59:60", nullptr},
    {"2021-01-01T10:00:00", nullptr},
    {"2021-01-01 10:00", nullptr},
    {"21-01-01", nullptr},
    {"not a date", nullptr},
    {"", nullptr},
};

QVariant expected(const DateCase& c) {
  if (!c.iso) return QVariant(QString::fromUtf8(c.text));
  const QDateTime local = QDateTime::fromString(QString::fromLatin1(c.iso), Qt::ISODateWithMs);
  return QVariant(QDateTime(local.date(), local.time(), Qt::UTC));
}

TEST(DateCells, CellValueReadsTheWallClockTimeAsUtcOrKeepsTheText) {
  for (const DateCase& c : kDates) {
    SCOPED_TRACE(c.text);
    const QVariant v = dbaccess::cellValue(dbaccess::RowCells::Kind::Date, c.text,
                                           std::strlen(c.text));
    const QVariant want = expected(c);
    ASSERT_EQ(v.typeId(), want.typeId());
    if (c.iso) {
      EXPECT_EQ(v.toDateTime(), want.toDateTime());
      EXPECT_EQ(v.toDateTime().timeSpec(), Qt::UTC);
      EXPECT_EQ(v.toDateTime().toString(Qt::ISODateWithMs), QString::fromLatin1(c.iso) + "Z");
    } else {
      EXPECT_EQ(v.toString(), want.toString());
    }
  }
}

TEST(DateCells, PackedRowsGiveBackWhatCellValueGives) {
  dbaccess::detail::RowStore store;
  std::vector<dbaccess::RowCells::Cell> row(3);
  for (const DateCase& c : kDates) {
    row[0] = {dbaccess::RowCells::Kind::Text, "before"};
    row[1] = {dbaccess::RowCells::Kind::Date, c.text};
    row[2] = {dbaccess::RowCells::Kind::Null, {}};
    store.append(row, "AAAAAB");
  }
  ASSERT_EQ(store.size(), int(std::size(kDates)));
  for (int r = 0; r < store.size(); ++r) {
    const DateCase& c = kDates[r];
    SCOPED_TRACE(c.text);
    EXPECT_EQ(store.value(r, 0).toString(), QStringLiteral("before"));
    EXPECT_EQ(store.value(r, 1), dbaccess::cellValue(dbaccess::RowCells::Kind::Date, c.text,
                                                     std::strlen(c.text)));
    EXPECT_FALSE(store.value(r, 2).isValid());
    EXPECT_EQ(store.rowId(r), QStringLiteral("AAAAAB"));
  }
}

}  // namespace
