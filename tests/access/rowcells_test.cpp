// What a data set packs of the rows it reads (RowStore): date cells, as cellValue makes a value
// of their text and as the packed rows give it back; and the rows' locators, front-coded.
#include <gtest/gtest.h>

#include <QDateTime>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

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

namespace {

// Locators as a store keeps them, front-coded row after row: each read back as it was given.
struct LocatorCase {
  const char* what;
  std::vector<std::string> ids;  // one per row; empty for a row without one
};

std::string numbered(const char* prefix, int n, int width) {
  std::string digits = std::to_string(n);
  return prefix + std::string(size_t(std::max(0, width - int(digits.size()))), '0') + digits;
}

std::vector<LocatorCase> locatorCases() {
  std::vector<LocatorCase> out;
  {
    LocatorCase c{"rows in order, across groups", {}};
    for (int i = 0; i < 100; ++i) c.ids.push_back(numbered("AAAR3sAAEAAAAC", i, 4));
    out.push_back(c);
  }
  out.push_back({"no locators at all", {"", "", "", ""}});
  {
    LocatorCase c{"rows without one among them", {}};
    for (int i = 0; i < 70; ++i) c.ids.push_back(i % 7 == 3 ? std::string() : numbered("X", i, 3));
    out.push_back(c);
  }
  out.push_back({"nothing shared, shorter, longer, the same",
                 {"abc", "xyz", "x", "xyzzy", "xyzzy", "xyzzyq", "", "xyzzyq", "b"}});
  {
    LocatorCase c{"longer than a shared length can tell", {}};
    const std::string start(300, 'p');
    for (int i = 0; i < 40; ++i) c.ids.push_back(start + numbered("", i, 2));
    out.push_back(c);
  }
  {
    // Over 1 MB of locators: groups move on to new chunks.
    LocatorCase c{"many chunks", {}};
    for (int i = 0; i < 40000; ++i)
      c.ids.push_back(std::to_string(i * 7919 % 10007) + std::string(40, char('a' + i % 26)));
    out.push_back(c);
  }
  return out;
}

TEST(Locators, EachRowGivesBackItsOwn) {
  for (const LocatorCase& c : locatorCases()) {
    SCOPED_TRACE(c.what);
    dbaccess::detail::RowStore store;
    std::vector<dbaccess::RowCells::Cell> row(1);
    for (size_t i = 0; i < c.ids.size(); ++i) {
      row[0] = {dbaccess::RowCells::Kind::Text, std::to_string(i)};
      if (i % 2)
        store.append(row, c.ids[i]);
      else
        store.append(QVector<QVariant>{QString::number(i)}, QString::fromStdString(c.ids[i]));
    }
    ASSERT_EQ(store.size(), int(c.ids.size()));
    for (int r = 0; r < store.size(); ++r) {
      ASSERT_EQ(store.rowId(r).toStdString(), c.ids[size_t(r)]) << "row " << r;
      ASSERT_EQ(store.hasRowId(r), !c.ids[size_t(r)].empty()) << "row " << r;
      ASSERT_EQ(store.value(r, 0).toString(), QString::number(r)) << "row " << r;
    }
  }
}

TEST(Locators, OneSetLaterReplacesTheOneReadAndLeavesTheOthers) {
  dbaccess::detail::RowStore store;
  for (int i = 0; i < 40; ++i)
    store.append(QVector<QVariant>{QString::number(i)},
                 i == 33 ? QString() : QString::fromStdString(numbered("ROW", i, 3)));
  store.setRowId(33, QStringLiteral("NEW33"));  // a row written after it was added
  store.setRowId(5, QStringLiteral("NEW5"));
  store.setRowId(7, QString());
  const std::string longer(70000, 'z');  // kept to its first 65,535 bytes
  store.setRowId(8, longer.data(), longer.size());
  for (int r = 0; r < 40; ++r) {
    const QString want = r == 33  ? QStringLiteral("NEW33")
                         : r == 5 ? QStringLiteral("NEW5")
                         : r == 7 ? QString()
                         : r == 8 ? QString::fromStdString(longer.substr(0, 0xFFFF))
                                  : QString::fromStdString(numbered("ROW", r, 3));
    EXPECT_EQ(store.rowId(r), want) << "row " << r;
    EXPECT_EQ(store.hasRowId(r), !want.isEmpty()) << "row " << r;
  }
  store.clear();
  store.append(QVector<QVariant>{QStringLiteral("a")}, QStringLiteral("AFTER"));
  EXPECT_EQ(store.rowId(0), QStringLiteral("AFTER"));
}

}  // namespace
