// Values: the text a value shows, the order of two values, a value made fit for its field.
#include "access/values.h"

#include <QDateTime>
#include <QRegularExpression>

namespace dbaccess {

// ---------------------------------------------------------------------------------------------
// Values

namespace {

// Oracle writes ".5" for one half; shown as "0.5".
QString numberText(const QString& s) {
  if (s.startsWith(QLatin1Char('.'))) return QLatin1Char('0') + s;
  if (s.startsWith(QLatin1String("-."))) return QStringLiteral("-0") + s.mid(1);
  return s;
}

}  // namespace

namespace detail {

QString valueText(const QVariant& v, FieldType type) {
  if (!v.isValid() || v.isNull()) return QString();
  switch (v.typeId()) {
    case QMetaType::QDateTime: {
      const QDateTime dt = v.toDateTime();
      if (dt.time() == QTime(0, 0)) return dt.toString(QStringLiteral("yyyy-MM-dd"));
      if (dt.time().msec() != 0) return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
      return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QByteArray:
      if (type == FieldType::LargeBinary || type == FieldType::Binary)
        return QString::fromLatin1(v.toByteArray().toHex().toUpper());
      return QString::fromLatin1(v.toByteArray());
    default:
      break;
  }
  if (type == FieldType::Number) return numberText(v.toString());
  return v.toString();
}

}  // namespace detail

namespace {

// Exact order of two decimal texts ("-12.5", ".5", "1E+20" falls back to double).
int compareDecimal(const QString& a, const QString& b) {
  auto split = [](QString s, bool& neg, QString& ip, QString& fp) {
    neg = s.startsWith(QLatin1Char('-'));
    if (neg || s.startsWith(QLatin1Char('+'))) s.remove(0, 1);
    int dot = int(s.indexOf(QLatin1Char('.')));
    ip = dot < 0 ? s : s.left(dot);
    fp = dot < 0 ? QString() : s.mid(dot + 1);
    while (ip.startsWith(QLatin1Char('0'))) ip.remove(0, 1);
    while (fp.endsWith(QLatin1Char('0'))) fp.chop(1);
    if (ip.isEmpty() && fp.isEmpty()) neg = false;
  };
  // [-+]digits[.digits]: checked by hand, this runs for every comparison of a sort
  auto plain = [](const QString& s) {
    qsizetype i = 0;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) ++i;
    bool dot = false;
    for (; i < s.size(); ++i) {
      const QChar c = s[i];
      if (c == QLatin1Char('.') && !dot) {
        dot = true;
      } else if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
        return false;
      }
    }
    return true;
  };
  if (!plain(a) || !plain(b)) {
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  bool na, nb;
  QString ia, fa, ib, fb;
  split(a, na, ia, fa);
  split(b, nb, ib, fb);
  if (na != nb) return na ? -1 : 1;
  int mag;
  if (ia.size() != ib.size()) {
    mag = ia.size() < ib.size() ? -1 : 1;
  } else {
    mag = ia.compare(ib);
    if (mag == 0) mag = fa.compare(fb);
    mag = mag < 0 ? -1 : (mag > 0 ? 1 : 0);
  }
  return na ? -mag : mag;
}

}  // namespace

namespace detail {

int compareValues(const QVariant& a, const QVariant& b, FieldType type) {
  const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
  if (an || bn) return an == bn ? 0 : (an ? -1 : 1);  // NULL first
  if (type == FieldType::Number) return compareDecimal(a.toString(), b.toString());
  if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
    const QDateTime x = a.toDateTime(), y = b.toDateTime();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (a.typeId() == QMetaType::QByteArray && b.typeId() == QMetaType::QByteArray) {
    const int c = a.toByteArray().compare(b.toByteArray());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  const int c = a.toString().compare(b.toString(), Qt::CaseSensitive);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// A value set by the program, made fit for its field before it is written.
QVariant valueForField(const QVariant& v, FieldType type) {
  if (!v.isValid() || v.isNull()) return QVariant();
  if (v.typeId() != QMetaType::QString) return v;
  const QString text = v.toString();
  if (text.isEmpty()) return QVariant();
  if (type == FieldType::Number) {
    static const QRegularExpression number(
        QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?\\s*$"));
    if (number.match(text).hasMatch()) return QVariant(text.trimmed());
  }
  if (type == FieldType::Date) {
    const QString t = text.trimmed();
    // A wall-clock value without a time zone, as the provider reads dates.
    const QDate date = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (date.isValid()) {
      const QString rest = t.mid(10).trimmed();
      if (rest.isEmpty()) return QVariant(QDateTime(date, QTime(0, 0), Qt::UTC));
      for (const char* f : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm"}) {
        const QTime time = QTime::fromString(rest, QString::fromLatin1(f));
        if (time.isValid()) return QVariant(QDateTime(date, time, Qt::UTC));
      }
    }
  }
  return v;
}

}  // namespace detail

QString fieldText(const QVariant& value, FieldType type) { return detail::valueText(value, type); }

}  // namespace dbaccess
