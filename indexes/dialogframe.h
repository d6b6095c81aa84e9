// Small pieces shared by this folder's dialogs: the fixed frame without a close box and the
// controls placed at their pixel places through the window's placed layout (widgets::place).
#pragma once

#include <QList>
#include <QRect>
#include <QString>

class QDialog;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace indexes {

// A client area of the given size that cannot be resized, a title bar without border icons, and
// the 8 point font the pixel places were chosen for.
void makeFixedDialog(QDialog* dialog, int width, int height);
// A sunken frame; created before the controls it surrounds, so it lies behind them.
QFrame* makeBevel(QWidget* parent, const QString& name, const QRect& place);
// A label at its place, as wide as its text.
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, int left, int top);
// When one of `labels` would reach `right` (the left edge of the controls they name), all of them
// take the condensed face of their font, so that no control covers the end of its label and the
// labels still look alike.
void fitLabels(const QList<QLabel*>& labels, int right);
// A flat button that never takes the focus.
QToolButton* makeSpeedButton(QWidget* parent, const QString& name, const QString& text,
                             const QRect& place);
// A push button that Enter elsewhere in the dialog does not press.
QPushButton* makeButton(QWidget* parent, const QString& name, const QString& text,
                        const QRect& place);

}  // namespace indexes
