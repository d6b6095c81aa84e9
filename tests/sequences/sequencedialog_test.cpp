// The sequence dialog TSequnces: its look, the input checks, the statements it sends (recorded on
// their way to the real command object) and their effect on a real database.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "fixture.h"
#include "sequences/sequencedialog.h"
#include "widgets/intedit.h"

using sequences::TSequnces;

namespace {

// The dialog with the statements it sends recorded before they go to the command object.
class RecordingSequnces : public TSequnces {
 public:
  using TSequnces::TSequnces;
  // Statements in the order they were sent, including those the database then refuses.
  QStringList sent;

 protected:
  // Records before forwarding, because the base call may end in a database error. The other way
  // round, a refused statement would be missing from the list.
  void send(const QString& sql) override {
    sent << sql;
    TSequnces::send(sql);
  }
};

// Input for fill(). The values are texts, not numbers, so that a test can enter "", "+" or "-5".
// The pointers are not owned and must stay valid until fill() returns.
struct Fields {
  const char* name;
  const char* minValue;
  const char* maxValue;
  const char* increment;
  const char* cache;
};

// Overwrites all five text fields and leaves the two check boxes as they are. A test that wants
// Cycle or Order sets the box itself.
void fill(TSequnces& d, const Fields& f) {
  d.Edit1->setText(QString::fromUtf8(f.name));
  d.IntEdit1->setText(QString::fromUtf8(f.minValue));
  d.IntEdit2->setText(QString::fromUtf8(f.maxValue));
  d.IntEdit3->setText(QString::fromUtf8(f.increment));
  d.IntEdit4->setText(QString::fromUtf8(f.cache));
}

// Presses the action button as a user does, so that an error it raises reaches the
// application's catching place.
void press(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

// Prepares the dialog for changing an existing sequence, and is called before runModal() so that
// the fields are filled when the window appears. The limits and the increment travel as text,
// which lets values beyond 32 bits such as 99999999999999 through; the cache size is an unsigned
// number.
void setModify(TSequnces& d, const QString& name, const QString& minValue, const QString& maxValue,
               const QString& increment, quint32 cache, bool cycle, bool order) {
  d.DialogMode = TSequnces::ModifyMode;
  d.setSequence({name, minValue, maxValue, increment, cache, cycle, order});
}

// Turns each middle dot into a space. Expected statements are compared character by character, and
// the dots make doubled and trailing blanks countable: "NoCycle··NoOrder" stands for two spaces
// between the words.
QString b(const char* text) {
  return QString::fromUtf8(text).replace(QStringLiteral("·"), QStringLiteral(" "));
}

}  // namespace

// GoogleTest builds a new fixture object for each test, so each one has its own database object,
// main window and prompts, and the name ORDER_SEQ can be used again and again.
class SequnceDialog : public seqtest::SequenceTest {};

TEST_F(SequnceDialog, CreateModeLooksAsGivenAndStartsEmpty) {
  RecordingSequnces d(main.command(), main.window());
  const int result = seqtest::runModal(d, [&] {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Sequnce"));
    EXPECT_EQ(d.size(), QSize(337, 258));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    EXPECT_EQ(d.minimumSize(), d.maximumSize());
    EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(d.Label1->text(), QStringLiteral("Create Sequence..."));
    EXPECT_EQ(d.BitBtn1->text(), QStringLiteral("&Create"));
    EXPECT_EQ(d.BitBtn2->text(), QStringLiteral("&Cancel"));
    // The casts give the list a single element type, without which it would not compile. A new
    // TIntEdit shows "0", so empty number fields here mean that the dialog itself cleared them.
    for (QLineEdit* e : {d.Edit1, static_cast<QLineEdit*>(d.IntEdit1),
                         static_cast<QLineEdit*>(d.IntEdit2), static_cast<QLineEdit*>(d.IntEdit3),
                         static_cast<QLineEdit*>(d.IntEdit4)})
      EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
    EXPECT_FALSE(d.CheckBox1->isChecked());
    EXPECT_FALSE(d.CheckBox2->isChecked());
    EXPECT_EQ(d.focusWidget(), d.Edit1);
    // Labels beside the fields and the tab order.
    QStringList labels;
    // The search collects the texts of all labels in the dialog, so the captions are checked by
    // presence, not by position.
    for (QLabel* l : d.findChildren<QLabel*>()) labels << l->text();
    for (const char* t : {"Sequnce name", "Min value", "Max Value", "Increment ", "Cache Size"})
      EXPECT_TRUE(labels.contains(QString::fromUtf8(t))) << t;
    EXPECT_EQ(d.CheckBox1->text(), QStringLiteral("Cycle"));
    EXPECT_EQ(d.CheckBox2->text(), QStringLiteral("Order"));
    QList<QWidget*> chain{d.Edit1, d.IntEdit1, d.IntEdit2, d.IntEdit3, d.IntEdit4,
                          d.CheckBox1, d.CheckBox2, d.BitBtn1, d.BitBtn2};
    for (int i = 0; i + 1 < chain.size(); ++i) {
      // Qt's focus chain also holds widgets that Tab skips, such as labels. The inner loop steps
      // over them to reach the next real tab stop.
      QWidget* next = chain[i]->nextInFocusChain();
      while (!(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
      EXPECT_EQ(next, chain[i + 1]) << i;
    }

    // Pressing the action button at once names the first empty field.
    prompts->answers << QMessageBox::Ok;
    press(d.BitBtn1);
    // ASSERT leaves the lambda at once, which keeps calls[0] from being read in an empty list.
    // runModal() still closes the dialog afterwards.
    ASSERT_EQ(prompts->calls.size(), 1);
    EXPECT_EQ(prompts->calls[0].text, QStringLiteral("Sequnce name is empty!"));
    EXPECT_EQ(prompts->calls[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(prompts->calls[0].icon, widgets::Icon::None);
    EXPECT_EQ(prompts->calls[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_TRUE(d.isVisible());
  });
  // The refused press left the dialog open, so the result is the -1 with which runModal() closes
  // it.
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(d.sent.isEmpty());
}

TEST_F(SequnceDialog, FirstEmptyFieldMessagesInOrder) {
  RecordingSequnces d(main.command(), main.window());
  seqtest::runModal(d, [&] {
    // In the last three rows the fields after the tested one are empty too, so the message shows
    // which check comes first. Row two lacks min, max and increment, yet reports just the min
    // value. The cache size is empty in these rows without getting a message of its own.
    const Fields steps[] = {
        {"", "1", "9", "1", "0"},     // the name is checked first
        {"S", "", "", "", ""},        // then the min value
        {"S", "1", "", "", ""},       // then the max value
        {"S", "1", "9", "", ""},      // then the increment
    };
    for (const Fields& f : steps) {
      fill(d, f);
      prompts->answers << QMessageBox::Ok;
      press(d.BitBtn1);
    }
    // One message for each press: checking stops at the first empty field.
    EXPECT_EQ(prompts->messages(),
              QStringList({"Sequnce name is empty!", "Min value is empty!", "Max value is empty!",
                           "Increment value is empty!"}));
    for (const auto& c : prompts->calls) EXPECT_EQ(c.caption, QStringLiteral("Error"));
    // The fields stay as they were.
    EXPECT_EQ(d.Edit1->text(), QStringLiteral("S"));
    EXPECT_EQ(d.IntEdit2->text(), QStringLiteral("9"));
    EXPECT_TRUE(d.isVisible());
  });
  EXPECT_TRUE(d.sent.isEmpty());
}

TEST_F(SequnceDialog, CreateWorkedExample) {
  RecordingSequnces d(main.command(), main.window());
  const int result = seqtest::runModal(d, [&] {
    fill(d, {"ORDER_SEQ", "1", "999", "1", "20"});
    press(d.BitBtn1);
  });
  EXPECT_EQ(result, QDialog::Accepted);
  // The min value is used twice, as the start value and as MINVALUE. An unticked box is written
  // out as NoCycle or NoOrder, not left away.
  EXPECT_EQ(d.sent, QStringList{b("Create·sequence·ORDER_SEQ·Start·With·1·Increment·By·1·Maxvalue·"
                                  "999·MINVALUE·1·NoCycle··NoOrder··CACHE·20")});
  EXPECT_TRUE(prompts->calls.isEmpty());
  EXPECT_EQ(sequenceField("ORDER_SEQ", "MAX_VALUE"), QStringLiteral("999"));
  EXPECT_EQ(sequenceField("ORDER_SEQ", "CACHE_SIZE"), QStringLiteral("20"));
  EXPECT_EQ(nextval("ORDER_SEQ"), QStringLiteral("1"));
}

// The checks look for empty text and nothing more: a blank is not trimmed and a lone sign is not
// converted. Judging the result is left to the database, which answers with an error box.
TEST_F(SequnceDialog, BlankNameAndSignOnlyFieldsPassTheChecksUnchanged) {
  RecordingSequnces d(main.command(), main.window());
  seqtest::runModal(d, [&] {
    fill(d, {" ", "-", "+", "1", ""});
    prompts->answers << QMessageBox::Ok;  // the database's error box
    press(d.BitBtn1);
    EXPECT_TRUE(d.isVisible());
  });
  // The three blanks after "sequence" are a separator, the one-blank name and another separator.
  EXPECT_EQ(d.sent, QStringList{b("Create·sequence···Start·With·-·Increment·By·1·Maxvalue·+·"
                                  "MINVALUE·-·NoCycle··NoOrder··NOCACHE·")});
  ASSERT_EQ(prompts->calls.size(), 1);
  EXPECT_EQ(prompts->calls[0].icon, widgets::Icon::Error);
}

// The cache size is read as a number, and all three texts read as 0, which gives NOCACHE instead
// of a CACHE clause.
TEST_F(SequnceDialog, EmptyZeroOrSignOnlyCacheSizeGivesNocache) {
  const char* caches[] = {"", "0", "+"};
  for (int i = 0; i < 3; ++i) {
    const char* cache = caches[i];
    SCOPED_TRACE(cache);
    RecordingSequnces d(main.command(), main.window());
    // The names S0, S1 and S2 keep the three sequences apart, since all are created in the same
    // database.
    const QString name = QStringLiteral("S%1").arg(i);
    const int result = seqtest::runModal(d, [&] {
      // The temporary UTF-8 buffer lives until the end of this statement, just long enough for
      // fill(). Keeping the Fields in a variable would leave its name pointer dangling.
      fill(d, {name.toUtf8().constData(), "1", "100", "2", cache});
      d.CheckBox2->setChecked(true);
      press(d.BitBtn1);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(d.sent, QStringList{QStringLiteral("Create sequence ") + name +
                                  b("·Start·With·1·Increment·By·2·Maxvalue·100·MINVALUE·1·"
                                    "NoCycle··Order··NOCACHE·")});
    EXPECT_EQ(sequenceField(name, "CACHE_SIZE"), QStringLiteral("0"));
  }
}

// Unlike an empty or sign-only cache size, a negative one stops the action with an error before
// any statement is sent, and the dialog stays open with the text unchanged.
TEST_F(SequnceDialog, NegativeCacheSizeIsARangeError) {
  RecordingSequnces d(main.command(), main.window());
  seqtest::runModal(d, [&] {
    fill(d, {"ORDER_SEQ", "1", "999", "1", "-5"});
    prompts->answers << QMessageBox::Ok;
    press(d.BitBtn1);
    ASSERT_EQ(prompts->calls.size(), 1);
    EXPECT_EQ(prompts->calls[0].text, QStringLiteral("Range check error."));
    EXPECT_EQ(prompts->calls[0].icon, widgets::Icon::Error);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.IntEdit4->text(), QStringLiteral("-5"));
  });
  EXPECT_TRUE(d.sent.isEmpty());
  EXPECT_FALSE(sequenceExists("ORDER_SEQ"));
}

TEST_F(SequnceDialog, ModifyWorkedExampleWithRename) {
  run({"Create sequence ORDER_SEQ Start With 1 Increment By 1 Maxvalue 999 MINVALUE 1 CACHE 20"});
  RecordingSequnces d(main.command(), main.window());
  // Repeats the values of the Create statement above. They are the old state against which a new
  // name or min value counts as a change.
  setModify(d, "ORDER_SEQ", "1", "999", "1", 20, false, false);
  const int result = seqtest::runModal(d, [&] {
    EXPECT_EQ(d.Label1->text(), QStringLiteral("Modify Sequence..."));
    EXPECT_EQ(d.BitBtn1->text(), QStringLiteral("&Update"));
    EXPECT_EQ(d.Edit1->text(), QStringLiteral("ORDER_SEQ"));
    EXPECT_EQ(d.IntEdit1->text(), QStringLiteral("1"));
    EXPECT_EQ(d.IntEdit2->text(), QStringLiteral("999"));
    EXPECT_EQ(d.IntEdit3->text(), QStringLiteral("1"));
    EXPECT_EQ(d.IntEdit4->text(), QStringLiteral("20"));
    EXPECT_EQ(d.focusWidget(), d.Edit1);
    d.Edit1->setText(QStringLiteral("ORDER_NO_SEQ"));
    d.IntEdit2->setText(QStringLiteral("900"));
    d.IntEdit4->setText(QStringLiteral("0"));
    d.CheckBox1->setChecked(true);
    press(d.BitBtn1);
  });
  EXPECT_EQ(result, QDialog::Accepted);
  // The alteration goes first because it uses the old name, which no longer exists after the
  // rename. MINVALUE is absent since the min value was not changed, and there is no Start With
  // clause.
  EXPECT_EQ(d.sent, QStringList({b("Alter·Sequence·ORDER_SEQ·Increment·By·1·Maxvalue·900·Cycle··"
                                   "NoOrder··NOCACHE·"),
                                 b("Rename·ORDER_SEQ·To·ORDER_NO_SEQ")}));
  EXPECT_FALSE(sequenceExists("ORDER_SEQ"));
  EXPECT_EQ(sequenceField("ORDER_NO_SEQ", "MAX_VALUE"), QStringLiteral("900"));
  EXPECT_EQ(scalar("Select CYCLE_FLAG from user_sequences Where SEQUENCE_NAME = 'ORDER_NO_SEQ'"),
            QStringLiteral("Y"));
  EXPECT_EQ(sequenceField("ORDER_NO_SEQ", "CACHE_SIZE"), QStringLiteral("0"));
}

TEST_F(SequnceDialog, ModifyWithChangedMinValue) {
  // Starting at 50 leaves room to raise the min value to 10: Oracle refuses a MINVALUE above the
  // sequence's current value.
  run({"Create sequence ORDER_SEQ Start With 50 Increment By 1 Maxvalue 999 MINVALUE 1 CACHE 20"});
  RecordingSequnces d(main.command(), main.window());
  setModify(d, "ORDER_SEQ", "1", "999", "1", 20, false, false);
  const int result = seqtest::runModal(d, [&] {
    d.IntEdit1->setText(QStringLiteral("10"));
    d.IntEdit2->setText(QStringLiteral("900"));
    d.IntEdit4->setText(QStringLiteral("0"));
    d.CheckBox1->setChecked(true);
    press(d.BitBtn1);
  });
  EXPECT_EQ(result, QDialog::Accepted);
  // Changing the min value from 1 to 10 brings in the MINVALUE clause. The name is the same, so no
  // Rename follows.
  EXPECT_EQ(d.sent, QStringList{b("Alter·Sequence·ORDER_SEQ·Increment·By·1·Maxvalue·900·MINVALUE·10·"
                                  "Cycle··NoOrder··NOCACHE·")});
  EXPECT_EQ(sequenceField("ORDER_SEQ", "MIN_VALUE"), QStringLiteral("10"));
}

TEST_F(SequnceDialog, ModifyWithNothingChangedSendsOnlyTheAlteringStatement) {
  // The increment of 1000000000000 is beyond 32 bits, where TIntEdit's value reads as 0, so the
  // statement must carry the field's text. One cycle up to 99999999999999 holds about 100 values,
  // more than the cache of 20, as Oracle requires of a cycling sequence.
  run({"Create sequence ORDER_SEQ Start With 1 Increment By 1000000000000 MINVALUE 1 Maxvalue "
       "99999999999999 Cycle Order CACHE 20"});
  RecordingSequnces d(main.command(), main.window());
  setModify(d, "ORDER_SEQ", "1", "99999999999999", "1000000000000", 20, true, true);
  const int result = seqtest::runModal(d, [&] {
    EXPECT_TRUE(d.CheckBox1->isChecked());
    EXPECT_TRUE(d.CheckBox2->isChecked());
    EXPECT_EQ(d.IntEdit3->text(), QStringLiteral("1000000000000"));
    press(d.BitBtn1);
  });
  EXPECT_EQ(result, QDialog::Accepted);
  // Increment, max value, flags and cache size are sent even when unchanged; MINVALUE and Rename
  // are not.
  EXPECT_EQ(d.sent, QStringList{b("Alter·Sequence·ORDER_SEQ·Increment·By·1000000000000·Maxvalue·"
                                  "99999999999999·Cycle··Order··CACHE·20")});
}

// The dialog compares names with regard to case, so "order_seq" counts as new. Oracle folds
// unquoted names to upper case, finds the same name and refuses.
TEST_F(SequnceDialog, CaseOnlyRenameIsSentAndAFailingRenameKeepsTheAlteration) {
  run({"Create sequence ORDER_SEQ Start With 1 Increment By 1 Maxvalue 999 MINVALUE 1 CACHE 20"});
  RecordingSequnces d(main.command(), main.window());
  setModify(d, "ORDER_SEQ", "1", "999", "1", 20, false, false);
  seqtest::runModal(d, [&] {
    d.Edit1->setText(QStringLiteral("order_seq"));
    d.IntEdit2->setText(QStringLiteral("500"));
    prompts->answers << QMessageBox::Ok;  // the database refuses the new name: it is the old one
    press(d.BitBtn1);
    ASSERT_EQ(prompts->calls.size(), 1);
    EXPECT_EQ(prompts->calls[0].icon, widgets::Icon::Error);
    EXPECT_TRUE(prompts->calls[0].text.startsWith(QStringLiteral("ORA-")))
        << prompts->calls[0].text.toStdString();
    EXPECT_TRUE(d.isVisible());
    // A further press sends both statements again.
    prompts->answers << QMessageBox::Ok;
    // The alteration to 500 succeeds again and the rename fails again, hence one more Ok for the
    // second error box.
    press(d.BitBtn1);
    EXPECT_TRUE(d.isVisible());
    prompts->answers << QMessageBox::Yes;
    press(d.BitBtn2);
  });
  const QString alter = b("Alter·Sequence·ORDER_SEQ·Increment·By·1·Maxvalue·500·NoCycle··NoOrder··"
                          "CACHE·20");
  const QString rename = b("Rename·ORDER_SEQ·To·order_seq");
  EXPECT_EQ(d.sent, QStringList({alter, rename, alter, rename}));
  // Cancelling does not take the alteration back: Oracle commits each such statement by itself.
  EXPECT_EQ(sequenceField("ORDER_SEQ", "MAX_VALUE"), QStringLiteral("500"));
}

TEST_F(SequnceDialog, RefusedStatementShowsTheErrorAndKeepsTheDialogOpen) {
  // Takes the name beforehand, so that the dialog's own Create fails with ORA-00955, the error for
  // a name already in use.
  run({"Create sequence ORDER_SEQ"});
  RecordingSequnces d(main.command(), main.window());
  seqtest::runModal(d, [&] {
    fill(d, {"ORDER_SEQ", "1", "999", "1", "20"});
    prompts->answers << QMessageBox::Ok;
    press(d.BitBtn1);
    ASSERT_EQ(prompts->calls.size(), 1);
    EXPECT_TRUE(prompts->calls[0].text.startsWith(QStringLiteral("ORA-00955")))
        << prompts->calls[0].text.toStdString();
    EXPECT_EQ(prompts->calls[0].icon, widgets::Icon::Error);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.Edit1->text(), QStringLiteral("ORDER_SEQ"));
    prompts->answers << QMessageBox::Yes;
    press(d.BitBtn2);
    EXPECT_FALSE(d.isVisible());
  });
  // The refused statement was sent once and not tried again.
  EXPECT_EQ(d.sent.size(), 1);
}

TEST_F(SequnceDialog, CancelQuestionClosesOnlyOnYes) {
  RecordingSequnces d(main.command(), main.window());
  const int result = seqtest::runModal(d, [&] {
    fill(d, {"ORDER_SEQ", "1", "999", "1", "20"});
    // One answer for each of the three presses below, used in this order. No and Cancel both
    // return to the dialog with its fields intact.
    prompts->answers << QMessageBox::No << QMessageBox::Cancel << QMessageBox::Yes;
    press(d.BitBtn2);
    EXPECT_TRUE(d.isVisible());
    press(d.BitBtn2);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.Edit1->text(), QStringLiteral("ORDER_SEQ"));
    press(d.BitBtn2);
  });
  EXPECT_EQ(result, QDialog::Rejected);
  ASSERT_EQ(prompts->calls.size(), 3);
  for (const auto& c : prompts->calls) {
    EXPECT_EQ(c.caption, QStringLiteral("Cancel"));
    EXPECT_EQ(c.text, QStringLiteral("Are you want to cancel ?"));
    EXPECT_EQ(c.icon, widgets::Icon::None);
    EXPECT_EQ(c.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  }
  EXPECT_TRUE(d.sent.isEmpty());
  EXPECT_FALSE(sequenceExists("ORDER_SEQ"));
}

// In a plain QDialog, Escape and close() both reject the dialog. Here neither has an effect, nor
// asks a question, and the way out is the Cancel button answered with Yes.
TEST_F(SequnceDialog, EscapeAndCloseDoNotEndTheDialog) {
  RecordingSequnces d(main.command(), main.window());
  const int result = seqtest::runModal(d, [&] {
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    d.close();
    EXPECT_TRUE(d.isVisible());
    prompts->answers << QMessageBox::Yes;
    press(d.BitBtn2);
  });
  EXPECT_EQ(result, QDialog::Rejected);
}

TEST_F(SequnceDialog, NumericFieldsRefuseLettersNameFieldTakesAnything) {
  RecordingSequnces d(main.command(), main.window());
  seqtest::runModal(d, [&] {
    // The "x" is dropped with one beep while both nines stay. The name field is not filtered, so
    // "$" and the blank add no beep.
    QTest::keyClicks(d.IntEdit2, QStringLiteral("9x9"));
    EXPECT_EQ(d.IntEdit2->text(), QStringLiteral("99"));
    EXPECT_EQ(prompts->beeps, 1);
    QTest::keyClicks(d.Edit1, QStringLiteral("a$b 1"));
    EXPECT_EQ(d.Edit1->text(), QStringLiteral("a$b 1"));
    EXPECT_EQ(prompts->beeps, 1);
    prompts->answers << QMessageBox::Yes;
    press(d.BitBtn2);
  });
}

// The steps build on each other: the clipboard and the field's text carry over from one to the
// next, so changing one step shifts the later expectations.
TEST_F(SequnceDialog, NumericFieldsTakeTheEditShortcutsAndRefuseAPastedNonNumber) {
  RecordingSequnces d(main.command(), main.window());
  seqtest::runModal(d, [&] {
    QClipboard* clipboard = QGuiApplication::clipboard();
    widgets::TIntEdit* e = d.IntEdit2;
    e->setFocus();
    QTest::keyClicks(e, QStringLiteral("150"));
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(e->selectedText(), QStringLiteral("150"));
    QTest::keyClick(e, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("150"));
    QTest::keyClick(e, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(e->text(), QString());
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    // The cut emptied the field, so two pastes give "150" twice. The undo below takes back just
    // the second.
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e->text(), QStringLiteral("150150"));
    QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e->text(), QStringLiteral("150"));
    EXPECT_EQ(prompts->beeps, 0);

    // A pasted text must be a number: an optional sign and digits.
    struct Case {
      QString clipboard, expected;
      int beeps;
    };
    // The expected texts accumulate. Four refused pastes leave "150", then "-42" and "+7" are
    // appended. The pasted text is checked, not the result, so "150-42" is accepted. Blanks and
    // line ends around a number are dropped, so " 9\n" adds "9", but a blank inside, as in "1 2",
    // is refused.
    const Case cases[] = {
        {"12a", "150", 1}, {"1 2", "150", 1}, {"", "150", 1},     {"+", "150", 1},
        {"-42", "150-42", 0}, {"+7", "150-42+7", 0}, {" 9\n", "150-42+79", 0},
    };
    for (const Case& c : cases) {
      // Starting from 0 makes the count belong to this case alone.
      prompts->beeps = 0;
      clipboard->setText(c.clipboard);
      // Moves the cursor to the end without selecting, so that the paste appends and does not
      // replace.
      e->end(false);
      QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
      EXPECT_EQ(e->text(), c.expected) << c.clipboard.toStdString();
      EXPECT_EQ(prompts->beeps, c.beeps) << c.clipboard.toStdString();
    }
    // Typed characters are still filtered.
    prompts->beeps = 0;
    QTest::keyClicks(e, QStringLiteral("x"));
    EXPECT_EQ(prompts->beeps, 1);
    prompts->answers << QMessageBox::Yes;
    press(d.BitBtn2);
  });
}
