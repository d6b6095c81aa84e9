// The step the data viewer benches (dataview_bench, odbc_bench) share: the data viewer TViewdata
// (form Viewdata) shown on the table BIG and waited on until its grid has painted rows. For
// programs that link the dataview library.
#pragma once

#include <QApplication>
#include <QElapsedTimer>

#include "dataview/datagrid.h"
#include "dataview/datagridmodel.h"
#include "dataview/viewdata.h"
#include "support/benchsupport.h"

namespace benchsupport {

// Shows `viewer` on BIG; returns the milliseconds until its grid has painted its first rows.
inline double showBigUntilFirstRows(dataview::TViewdata& viewer) {
  viewer.ViewedTableName = QStringLiteral("BIG");
  PaintWatch watch(viewer.DBGrid1->viewport());
  QElapsedTimer t;
  t.start();
  viewer.show();
  while (!(watch.painted && viewer.DataSource1->rowCount() > 0)) QApplication::processEvents();
  return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace benchsupport
