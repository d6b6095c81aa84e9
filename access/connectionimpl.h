// What a connection holds, shared with the data sets that register with it.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

#include "access/access.h"

namespace dbaccess {

struct Connection::Impl {
  QString text;
  std::unique_ptr<Provider> provider;
  QList<QPointer<DataSet>> dataSets;
};

}  // namespace dbaccess
