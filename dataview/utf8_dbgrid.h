// The UTF-8 grid TUTF8_DBGRID of the data viewer (form Viewdata): a data grid that shows the values
// of text fields decoded from the UTF-8 bytes they hold, and edits one value at a time as decoded
// text through the value editor, writing it back as UTF-8 bytes.
#pragma once

#include <QString>

#include "dataview/datagrid.h"

namespace dataview {

class TEditValue_Form;

class TUTF8_DBGRID : public DataGrid {
  Q_OBJECT
 public:
  explicit TUTF8_DBGRID(QWidget* parent = nullptr);

  // The value editor while it is shown.
  TEditValue_Form* EditValueForm = nullptr;
  // The value editor's texts, set by the grid's user.
  QString CancelCaption;
  QString OkCaption;
  QString Prompt;
  QString EditorCaption;
  // Default cell drawing (the platform grid paints each cell before DrawColumnCell).
  bool DefaultDrawing = true;

  // The text the grid draws for a cell: a text field's value decoded, any other value's edit
  // text; "" for NULL.
  QString cellText(const QModelIndex& index) const;

  void DrawColumnCell(QPainter* painter, const QStyleOptionViewItem& option,
                      const QModelIndex& index) override;
  void EditButtonClick() override;
};

}  // namespace dataview
