// The frame the procedure editor (form CreateProcedure) and the view editor (form CreateView)
// share: the resizable window without a close box in the 8 point font, a top band for the
// editor's own name fields, the SQL editor JvHLEditor1 filling the middle, and the bottom band
// Panel1 with BitBtn1 "&Create" at the left and BitBtn2 "&Exit" at the right. Neither editor ends
// on Esc: what was written is left only through the two buttons.
#pragma once

#include <QSize>
#include <QString>

#include <functional>
#include <utility>

class QDialog;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace storedcode {

class SqlEditor;

// The controls the frame made, owned by the dialog.
struct EditorFrame {
  QWidget* topBand = nullptr;
  SqlEditor* editor = nullptr;
  QFrame* panel = nullptr;
  QPushButton* create = nullptr;
  QPushButton* exit = nullptr;
};

// Sets up `dialog` (object name, caption, window flags, font, size) and lays out the top band of
// `topHeight` pixels, the SQL editor and the bottom band of `bottomHeight` pixels, top to bottom.
// `fillTopBand` puts the editor's own fields into the top band as soon as it exists.
EditorFrame buildEditorFrame(QDialog* dialog, const QString& formName, const QString& caption,
                             QSize size, int topHeight,
                             const std::function<void(QWidget* topBand)>& fillTopBand,
                             int bottomHeight);

// A label of the top band and the line edit it names, with their object names.
std::pair<QLabel*, QLineEdit*> makeLabelledEdit(QWidget* topBand, const QString& labelName,
                                                const QString& text, const QString& editName);

// Takes Esc without closing the editor (true); any other key is left to the dialog (false).
bool swallowEscape(QKeyEvent* event);

}  // namespace storedcode
