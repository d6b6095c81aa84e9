// The UTF-8 grid TUTF8_DBGRID of the data viewer (form Viewdata).
#include "dataview/utf8_dbgrid.h"

#include <QLineEdit>
#include <QPainter>

#include "dataview/editvalue_form.h"
#include "dataview/fieldtext.h"

namespace dataview {

TUTF8_DBGRID::TUTF8_DBGRID(QWidget* parent) : DataGrid(parent) {
  DefaultDrawing = true;
  QFont f = font();
  f.setPointSize(8);
  setFont(f);
}

QString TUTF8_DBGRID::cellText(const QModelIndex& index) const {
  DataGridModel* m = gridModel();
  if (!m || !index.isValid()) return QString();
  const QString text = m->cellText(index.row(), index.column());
  return isTextField(m->fieldType(index.column())) ? decodeFieldText(text) : text;
}

void TUTF8_DBGRID::DrawColumnCell(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
  DataGridModel* m = gridModel();
  if (!m || m->rowCount() == 0) return;  // no rows: only what the grid itself drew
  const QString text = cellText(index);

  // The colours the grid used for this cell: the selection's when selected.
  const QPalette::ColorGroup group =
      !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
      : (option.state & QStyle::State_Active) ? QPalette::Normal
                                              : QPalette::Inactive;
  const bool selected = option.state & QStyle::State_Selected;
  QBrush background = selected ? option.palette.brush(group, QPalette::Highlight)
                               : option.palette.brush(group, QPalette::Base);
  if (!selected && (option.features & QStyleOptionViewItem::Alternate))
    background = option.palette.brush(group, QPalette::AlternateBase);
  const QColor foreground = selected ? option.palette.color(group, QPalette::HighlightedText)
                                     : option.palette.color(group, QPalette::Text);

  const QRect rect = option.rect;
  painter->save();
  painter->setClipRect(rect);
  painter->fillRect(rect, background);
  painter->setFont(option.font);
  painter->setPen(foreground);
  painter->drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    text);
  painter->restore();

  DataGrid::DrawColumnCell(painter, option, index);  // the cell-drawn event
}

void TUTF8_DBGRID::EditButtonClick() {
  DataGridModel* m = gridModel();
  const QModelIndex cur = currentIndex();
  if (m && cur.isValid() && m->dataSet().isOpen() && isTextField(m->fieldType(cur.column()))) {
    // What was typed into the cell belongs to the row before the value is read.
    commitOpenEditor();
    discardOpenEditor();
    dbaccess::DataSet& ds = m->dataSet();
    const QString fieldName = ds.fieldDef(cur.column()).name;
    QString stored;
    try {
      stored = ds.fieldByName(fieldName).asString();
    } catch (const std::exception&) {
      stored.clear();  // a value that cannot be read is edited as the empty text
    }
    const QString decoded = decodeFieldText(stored);

    auto* editor = new TEditValue_Form(window());
    EditValueForm = editor;
    editor->CancelCaption = CancelCaption;
    editor->OkCaption = OkCaption;
    editor->Prompt = Prompt;
    editor->EditorCaption = EditorCaption;
    editor->setValue(decoded);
    editor->exec();
    const bool ok = editor->result == TEditValue_Form::Result::Ok;
    const QString text = editor->value();
    EditValueForm = nullptr;
    delete editor;

    setFocus();

    if (ok && text != decoded) {
      const int column = ds.fieldIndex(fieldName);
      m->setValueAndPost(column, valueFromEditText(encodeFieldText(text), m->fieldType(column)));
    }
  }
  DataGrid::EditButtonClick();
}

}  // namespace dataview
