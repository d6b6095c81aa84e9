// The error box and the prompts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "tests/support/scriptedprompts.h"
#include "widgets/prompts.h"

namespace {

TEST(ErrorBoxText, AddsAFullStopUnlessTheMessageEndsInOneOrBelowIt) {
  struct Case {
    QString message, shown;
  } cases[] = {
      {"ORA-00942: table or view does not exist", "ORA-00942: table or view does not exist."},
      {"Done.", "Done."},
      {"Why?", "Why?."},             // '?' sorts after '.'
      {"ends with slash/", "ends with slash/."},
      {"value 42", "value 42."},
      {"ends with comma,", "ends with comma,"},  // ',' sorts before '.'
      {"ends with dash-", "ends with dash-"},
      {"quoted 'x'", "quoted 'x'"},
      {"bracket)", "bracket)"},
      {"line\n", "line\n"},
      {"blank ", "blank "},
      {"", ""},
      {"accent é", "accent é."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(widgets::errorBoxText(c.message), c.shown) << c.message.toStdString();
}

TEST(ShowError, StopIconOkButtonAndTheApplicationTitle) {
  testsupport::ScopedPrompts prompts;
  prompts->answers << QMessageBox::Ok;
  widgets::showError(nullptr, "ORA-01031: insufficient privileges");
  ASSERT_EQ(prompts->calls.size(), 1);
  const auto& call = prompts->calls.first();
  EXPECT_EQ(call.caption, "Quandrel");
  EXPECT_EQ(call.text, "ORA-01031: insufficient privileges.");
  EXPECT_EQ(call.icon, widgets::Icon::Error);
  EXPECT_EQ(call.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

TEST(RealPrompts, MessageBoxShowsExactlyWhatWasAsked) {
  widgets::setPrompts(nullptr);
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttonCount = 0;
  testsupport::whenModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    caption = box->windowTitle();
    text = box->text();
    icon = box->icon();
    buttonCount = int(box->buttons().size());
    box->button(QMessageBox::No)->click();
  });
  const auto answer = widgets::prompts().message(nullptr, "Confirm", "Drop it?",
                                                 widgets::Icon::Question,
                                                 QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(answer, QMessageBox::No);
  EXPECT_EQ(caption, "Confirm");
  EXPECT_EQ(text, "Drop it?");
  EXPECT_EQ(icon, QMessageBox::Question);
  EXPECT_EQ(buttonCount, 2);
}

TEST(RealPrompts, InputDialogReturnsTheTypedText) {
  widgets::setPrompts(nullptr);
  testsupport::whenModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QInputDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Next value");
    EXPECT_EQ(dialog->labelText(), "New value");
    EXPECT_EQ(dialog->textValue(), "5");
    dialog->setTextValue("17");
    dialog->accept();
  });
  QString text = "5";
  EXPECT_TRUE(widgets::prompts().input(nullptr, "Next value", "New value", text));
  EXPECT_EQ(text, "17");
}

}  // namespace
