// Value conversion shared by the data set and its fields: the text a value shows, the order of two
// values, a value set by the program made fit for its field.
#pragma once

#include <QString>
#include <QVariant>

#include "access/access.h"

namespace dbaccess::detail {

QString valueText(const QVariant& v, FieldType type);
int compareValues(const QVariant& a, const QVariant& b, FieldType type);
QVariant valueForField(const QVariant& v, FieldType type);

}  // namespace dbaccess::detail
