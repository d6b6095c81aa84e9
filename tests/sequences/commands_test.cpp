// The sequence commands on a real database: Create Sequence, Modify, Drop Sequence, Change Next
// Value (with the statements of next value change recorded on their way to the real session) and
// Create Sql with script file saving.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include "fixture.h"
#include "sequences/commands.h"
#include "sequences/sequencework.h"
#include "sequences/sequencedialog.h"
#include "widgets/intedit.h"

using sequences::TSequnces;

namespace {

// The real session of the sequence commands, with every statement recorded before it is sent.
class RecordingSession : public sequences::SequenceSession {
 public:
  using sequences::SequenceSession::SequenceSession;
  QStringList sent;
  void open(const QString& sql) override {
    sent << sql;
    SequenceSession::open(sql);
  }
  void send(const QString& sql) override {
    sent << sql;
    SequenceSession::send(sql);
  }
};

QString b(const char* text) {
  return QString::fromUtf8(text).replace(QStringLiteral("·"), QStringLiteral(" "));
}

QByteArray fileBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray("<no file>");
  return f.readAll();
}

}  // namespace

class SequenceCommands : public seqtest::SequenceTest {
 protected:
  // Reads the sequence list and makes the row of `name` the current one.
  void selectSequence(const QString& name) {
    main.readList(statements::ObjectKind::Sequences);
    ASSERT_TRUE(main.objectList().locate(QStringLiteral("SEQUENCE_NAME"), name, false));
  }

  // Answers the change question with Yes and the prompt with `answer` (nullopt: Cancel).
  void changeNextValueTo(const std::optional<QString>& answer) {
    prompts->answers << QMessageBox::Yes;
    prompts->inputs << answer;
    sequences::changeNextValue(main);
  }
};

TEST_F(SequenceCommands, NextValueChangeWorkedExampleSendsTheStatementsInOrder) {
  run({"Create sequence ORDER_SEQ Increment By 1"});
  draw("ORDER_SEQ", 20);  // the next value would be 21
  RecordingSession session(main.connection(), main.command(), main.window());
  sequences::nextValueChange(session, QStringLiteral("ORDER_SEQ"), QStringLiteral("100"));
  EXPECT_EQ(session.sent,
            QStringList({b("Select·TO_CHAR(ORDER_SEQ.nextval)·as·mynum·from·Dual"),
                         b("Select··INCREMENT_BY·From·User_Sequences·Where··Sequence_name·="
                           "'ORDER_SEQ'"),
                         b("Select·TO_CHAR(-21+100-1)·as·Mynum·from·Dual"),
                         b("Alter·Sequence·ORDER_SEQ·Increment·by·78"),
                         b("Select·ORDER_SEQ.nextval·from·Dual"),
                         b("Alter·Sequence·ORDER_SEQ·Increment·by·1")}));
  EXPECT_EQ(nextval("ORDER_SEQ"), QStringLiteral("100"));
  EXPECT_EQ(sequenceField("ORDER_SEQ", "INCREMENT_BY"), QStringLiteral("1"));
}

TEST_F(SequenceCommands, ChangeNextValueAsksThenMovesTheSequence) {
  run({"Create sequence ORDER_SEQ", "Create sequence A_SEQ", "Create sequence Z_SEQ"});
  draw("ORDER_SEQ", 20);
  selectSequence("ORDER_SEQ");
  changeNextValueTo(QStringLiteral("100"));
  ASSERT_EQ(prompts->calls.size(), 2);
  EXPECT_EQ(prompts->calls[0].caption, QStringLiteral("Next value"));
  EXPECT_EQ(prompts->calls[0].text,
            QStringLiteral("Are you want to change next value of this sequnece ?"));
  EXPECT_EQ(prompts->calls[0].icon, widgets::Icon::None);
  EXPECT_EQ(prompts->calls[0].buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(prompts->calls[1].kind, QStringLiteral("input"));
  EXPECT_EQ(prompts->calls[1].caption, QStringLiteral("New Next Val"));
  EXPECT_EQ(prompts->calls[1].text, QStringLiteral("Enter New Value For Next Value :"));
  EXPECT_TRUE(prompts->calls[1].initialText.isEmpty());
  EXPECT_EQ(main.refreshes, 1);
  EXPECT_EQ(main.currentField("SEQUENCE_NAME"), QStringLiteral("ORDER_SEQ"));  // position kept
  EXPECT_EQ(nextval("ORDER_SEQ"), QStringLiteral("100"));
}

TEST_F(SequenceCommands, ChangeNextValueGivesTheAnswerForAnyIncrement) {
  struct Case {
    QString name, create;
    int draws;
    QString answer, expectedIncrement;
  };
  const Case cases[] = {
      {"A", "Create sequence A Increment By 5", 3, "50", "5"},  // 1, 6, 11; next would be 16
      {"B", "Create sequence B Increment By 5", 0, "7", "5"},
      {"C", "Create sequence C Increment By 3 Minvalue -100", 2, "-20", "3"},
      {"D", "Create sequence D Increment By 1000000000000", 1, "5000000000000", "1000000000000"},
      {"E", "Create sequence E Increment By -1 Start With 100 Maxvalue 1000 Minvalue -1000", 2,
       "50", "1"},
  };
  for (const Case& c : cases) {
    run({c.create});
    draw(c.name, c.draws);
    selectSequence(c.name);
    changeNextValueTo(c.answer);
    EXPECT_EQ(nextval(c.name), c.answer) << c.create.toStdString();
    EXPECT_EQ(sequenceField(c.name, "INCREMENT_BY"), c.expectedIncrement)
        << c.create.toStdString();
    // It goes on by its increment.
    EXPECT_EQ(nextval(c.name),
              QString::number(c.answer.toLongLong() + c.expectedIncrement.toLongLong()))
        << c.create.toStdString();
  }
}

TEST_F(SequenceCommands, NextValueChangeWithIncrementFiveSendsTheStatementsInOrder) {
  run({"Create sequence S5 Increment By 5"});
  draw("S5", 3);  // 1, 6, 11; the next value would be 16
  RecordingSession session(main.connection(), main.command(), main.window());
  sequences::nextValueChange(session, QStringLiteral("S5"), QStringLiteral("50"));
  EXPECT_EQ(session.sent,
            QStringList({b("Select·TO_CHAR(S5.nextval)·as·mynum·from·Dual"),
                         b("Select··INCREMENT_BY·From·User_Sequences·Where··Sequence_name·="
                           "'S5'"),
                         b("Select·TO_CHAR(-16+50-5)·as·Mynum·from·Dual"),
                         b("Alter·Sequence·S5·Increment·by·29"),
                         b("Select·S5.nextval·from·Dual"),
                         b("Alter·Sequence·S5·Increment·by·5")}));
  EXPECT_EQ(nextval("S5"), QStringLiteral("50"));
}

TEST_F(SequenceCommands, ChangeNextValueWithIncrementMinusOneAscendsAfterwards) {
  run({"Create sequence D Increment By -1 Start With 100 Maxvalue 1000 Minvalue -1000"});
  draw("D", 2);  // 100, 99
  selectSequence("D");
  changeNextValueTo(QStringLiteral("50"));
  EXPECT_EQ(sequenceField("D", "INCREMENT_BY"), QStringLiteral("1"));
  EXPECT_EQ(nextval("D"), QStringLiteral("50"));
  EXPECT_EQ(nextval("D"), QStringLiteral("51"));
}

TEST_F(SequenceCommands, ChangeNextValueToSignedAnswers) {
  run({"Create sequence S Minvalue -1000 Maxvalue 1000 Nocache"});
  selectSequence("S");
  changeNextValueTo(QStringLiteral("+60"));
  EXPECT_EQ(nextval("S"), QStringLiteral("60"));
  changeNextValueTo(QStringLiteral("-5"));
  EXPECT_EQ(nextval("S"), QStringLiteral("-5"));
  EXPECT_EQ(sequenceField("S", "INCREMENT_BY"), QStringLiteral("1"));
}

TEST_F(SequenceCommands, ChangeNextValueWithAnIncrementBeyondThirtyTwoBits) {
  run({"Create sequence BIG Increment By 1000000000000"});
  selectSequence("BIG");
  changeNextValueTo(QStringLiteral("5000000000000"));
  EXPECT_EQ(sequenceField("BIG", "INCREMENT_BY"), QStringLiteral("1000000000000"));
  EXPECT_EQ(nextval("BIG"), QStringLiteral("5000000000000"));
}

TEST_F(SequenceCommands, AFailingSecondDrawStillRestoresTheIncrement) {
  run({"Create sequence M Minvalue 1 Maxvalue 100 Nocache"});
  draw("M", 59);  // the next value would be 60; 60 + 59 lies beyond MAXVALUE
  RecordingSession session(main.connection(), main.command(), main.window());
  QString error;
  try {
    sequences::nextValueChange(session, QStringLiteral("M"), QStringLiteral("120"));
  } catch (const dbaccess::DbError& e) {
    error = e.message();
  }
  EXPECT_TRUE(error.startsWith(QStringLiteral("ORA-08004"))) << error.toStdString();
  EXPECT_EQ(session.sent.mid(3), QStringList({b("Alter·Sequence·M·Increment·by·59"),
                                              b("Select·M.nextval·from·Dual"),
                                              b("Alter·Sequence·M·Increment·by·1")}));
  EXPECT_EQ(sequenceField("M", "INCREMENT_BY"), QStringLiteral("1"));
  EXPECT_EQ(nextval("M"), QStringLiteral("61"));  // the first draw took 60

  // Through the command the error ends it before the refresh, for the error box to show.
  selectSequence("M");
  prompts->answers << QMessageBox::Yes;
  prompts->inputs << QStringLiteral("150");
  EXPECT_THROW(sequences::changeNextValue(main), dbaccess::DbError);
  EXPECT_EQ(main.refreshes, 0);
  EXPECT_EQ(sequenceField("M", "INCREMENT_BY"), QStringLiteral("1"));
}

TEST_F(SequenceCommands, ChangeNextValueTakesOnlyAWholeNumber) {
  run({"Create sequence ORDER_SEQ Nocache"});
  selectSequence("ORDER_SEQ");
  struct Case {
    std::optional<QString> answer;
    bool invalid;  // shows "Invalid value"; otherwise nothing at all
  };
  const Case cases[] = {
      {std::nullopt, false},
      {QString(), false},
      {QStringLiteral("   "), false},
      {QStringLiteral("abc"), true},
      {QStringLiteral("1.5"), true},
      {QStringLiteral("1 2"), true},
      {QStringLiteral("+"), true},
      {QStringLiteral("5) as Mynum from Dual union Select TO_CHAR(1"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.value_or("<cancel>").toStdString());
    prompts->calls.clear();
    prompts->answers << QMessageBox::Yes;
    prompts->inputs << c.answer;
    if (c.invalid) prompts->answers << QMessageBox::Ok;
    sequences::changeNextValue(main);
    if (c.invalid) {
      ASSERT_EQ(prompts->calls.size(), 3);
      EXPECT_EQ(prompts->calls[2].text, QStringLiteral("Invalid value"));
      EXPECT_EQ(prompts->calls[2].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    } else {
      EXPECT_EQ(prompts->calls.size(), 2);
    }
  }
  // Answering No asks nothing more.
  prompts->calls.clear();
  prompts->answers << QMessageBox::No;
  sequences::changeNextValue(main);
  EXPECT_EQ(prompts->calls.size(), 1);

  EXPECT_EQ(main.refreshes, 0);
  EXPECT_EQ(nextval("ORDER_SEQ"), QStringLiteral("1"));  // nothing was drawn

  // Blanks around a number are trimmed.
  changeNextValueTo(QStringLiteral("  100 "));
  EXPECT_EQ(nextval("ORDER_SEQ"), QStringLiteral("100"));
}

TEST_F(SequenceCommands, DropSequenceOnlyAfterYes) {
  run({"Create sequence A_SEQ", "Create sequence B_SEQ"});
  selectSequence("B_SEQ");
  prompts->answers << QMessageBox::No;
  sequences::dropSequence(main);
  EXPECT_TRUE(sequenceExists("B_SEQ"));
  EXPECT_EQ(main.refreshes, 0);

  prompts->answers << QMessageBox::Yes;
  sequences::dropSequence(main);
  ASSERT_EQ(prompts->calls.size(), 2);
  EXPECT_EQ(prompts->calls[1].caption, QStringLiteral("Drop"));
  EXPECT_EQ(prompts->calls[1].text, QStringLiteral("Are you want to drop this sequnece ?"));
  EXPECT_EQ(prompts->calls[1].icon, widgets::Icon::None);
  EXPECT_EQ(prompts->calls[1].buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(main.command().commandText(), QStringLiteral("Drop Sequence B_SEQ"));
  EXPECT_FALSE(sequenceExists("B_SEQ"));
  EXPECT_TRUE(sequenceExists("A_SEQ"));
  EXPECT_EQ(main.refreshes, 1);
}

TEST_F(SequenceCommands, DropOnAnEmptyListSendsTheBareStatement) {
  main.readList(statements::ObjectKind::Sequences);
  prompts->answers << QMessageBox::Yes;
  EXPECT_THROW(sequences::dropSequence(main), dbaccess::DbError);
  EXPECT_EQ(main.command().commandText(), QStringLiteral("Drop Sequence "));
  EXPECT_EQ(main.refreshes, 0);
}

TEST_F(SequenceCommands, CreateSequenceOpensTheDialogAndRefreshes) {
  main.readList(statements::ObjectKind::Sequences);
  testsupport::whenModal([&](QWidget* w) {
    auto* d = qobject_cast<TSequnces*>(w);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->parentWidget(), main.window());
    d->Edit1->setText(QStringLiteral("NEW_SEQ"));
    d->IntEdit1->setText(QStringLiteral("5"));
    d->IntEdit2->setText(QStringLiteral("500"));
    d->IntEdit3->setText(QStringLiteral("5"));
    QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
  });
  sequences::createSequence(main);
  EXPECT_EQ(main.refreshes, 1);
  EXPECT_EQ(main.command().commandText(),
            QStringLiteral("Create sequence NEW_SEQ Start With 5 Increment By 5 Maxvalue 500 "
                           "MINVALUE 5 NoCycle  NoOrder  NOCACHE "));
  EXPECT_EQ(nextval("NEW_SEQ"), QStringLiteral("5"));
}

TEST_F(SequenceCommands, ModifyFillsTheDialogFromTheCurrentRow) {
  run({"Create sequence A_SEQ",
       "Create sequence BIG Start With 7 Increment By -1000000000000 Maxvalue 7 "
       "Minvalue -99999999999999999 Cycle Order Cache 30"});
  selectSequence("BIG");
  testsupport::whenModal([&](QWidget* w) {
    auto* d = qobject_cast<TSequnces*>(w);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Label1->text(), QStringLiteral("Modify Sequence..."));
    EXPECT_EQ(d->Edit1->text(), QStringLiteral("BIG"));
    EXPECT_EQ(d->IntEdit1->text(), QStringLiteral("-99999999999999999"));
    EXPECT_EQ(d->IntEdit2->text(), QStringLiteral("7"));
    EXPECT_EQ(d->IntEdit3->text(), QStringLiteral("-1000000000000"));
    EXPECT_EQ(d->IntEdit4->text(), QStringLiteral("30"));
    EXPECT_TRUE(d->CheckBox1->isChecked());
    EXPECT_TRUE(d->CheckBox2->isChecked());
    d->IntEdit4->setText(QStringLiteral("40"));
    QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
  });
  sequences::modifySequence(main);
  EXPECT_EQ(main.command().commandText(),
            QStringLiteral("Alter Sequence BIG Increment By -1000000000000 Maxvalue 7 Cycle  "
                           "Order  CACHE 40"));
  EXPECT_EQ(sequenceField("BIG", "CACHE_SIZE"), QStringLiteral("40"));
  EXPECT_EQ(sequenceField("BIG", "INCREMENT_BY"), QStringLiteral("-1000000000000"));
  EXPECT_EQ(main.refreshes, 1);
  EXPECT_EQ(main.currentField("SEQUENCE_NAME"), QStringLiteral("BIG"));
}

TEST_F(SequenceCommands, ModifyOnAnEmptyListShowsEmptyFieldsAndZeros) {
  main.readList(statements::ObjectKind::Sequences);
  testsupport::whenModal([&](QWidget* w) {
    auto* d = qobject_cast<TSequnces*>(w);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->Edit1->text().isEmpty());
    EXPECT_TRUE(d->IntEdit1->text().isEmpty());
    EXPECT_TRUE(d->IntEdit2->text().isEmpty());
    EXPECT_EQ(d->IntEdit3->text(), QStringLiteral("0"));
    EXPECT_EQ(d->IntEdit4->text(), QStringLiteral("0"));
    prompts->answers << QMessageBox::Yes;
    QTest::mouseClick(d->BitBtn2, Qt::LeftButton);
  });
  sequences::modifySequence(main);
  EXPECT_EQ(main.refreshes, 1);  // also when nothing changed
}

TEST_F(SequenceCommands, CreateSqlScriptsNocacheAndCache) {
  run({"Create sequence A_SEQ Minvalue 1 Maxvalue 999 Nocache",
       "Create sequence B_SEQ Minvalue 1 Maxvalue 999 Cache 20 Cycle"});
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("seq"));
  selectSequence("A_SEQ");
  prompts->saves << std::make_pair(file, 1);
  sequences::createSequenceSql(main);
  const QByteArray a = "Create Sequence A_SEQ START WITH 1 INCREMENT BY 1 MAXVALUE 999 MINVALUE 1 "
                       "NOCYCLE  NOORDER  NOCACHE ";
  EXPECT_EQ(fileBytes(file + QStringLiteral(".Sql")), a + "\r\n");

  main.clearTextBuffer();
  selectSequence("B_SEQ");
  prompts->saves << std::make_pair(file + QStringLiteral(".txt"), 2);
  sequences::createSequenceSql(main);
  EXPECT_EQ(fileBytes(file + QStringLiteral(".txt")),
            QByteArray("Create Sequence B_SEQ START WITH 1 INCREMENT BY 1 MAXVALUE 999 MINVALUE 1 "
                       "CYCLE  NOORDER  CACHE  20\r\n"));
  EXPECT_EQ(main.refreshes, 0);
}

TEST_F(SequenceCommands, CreateSqlOnAnEmptyList) {
  main.readList(statements::ObjectKind::Sequences);
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("empty.sql"));
  prompts->saves << std::make_pair(file, 3);
  sequences::createSequenceSql(main);
  EXPECT_EQ(fileBytes(file), b("Create·Sequence··START·WITH··INCREMENT·BY··MAXVALUE··MINVALUE··"
                               "NOCYCLE··NOORDER··NOCACHE·\r\n")
                                 .toLatin1());
}

TEST_F(SequenceCommands, TwoSequenceScriptsInARowAndACancelledSave) {
  run({"Create sequence A_SEQ Nocache", "Create sequence B_SEQ Nocache"});
  QTemporaryDir dir;
  main.readList(statements::ObjectKind::Sequences);  // A_SEQ is the current row
  prompts->saves << std::make_pair(dir.filePath(QStringLiteral("one.sql")), 1);
  sequences::createSequenceSql(main);
  main.objectList().next();  // B_SEQ
  prompts->saves << std::make_pair(dir.filePath(QStringLiteral("two.sql")), 1);
  sequences::createSequenceSql(main);

  const QByteArray lineA = "Create Sequence A_SEQ START WITH 1 INCREMENT BY 1 MAXVALUE "
                           "9999999999999999999999999999 MINVALUE 1 NOCYCLE  NOORDER  NOCACHE \r\n";
  const QByteArray lineB = QByteArray(lineA).replace("A_SEQ", "B_SEQ");
  EXPECT_EQ(fileBytes(dir.filePath(QStringLiteral("one.sql"))), lineA);
  EXPECT_EQ(fileBytes(dir.filePath(QStringLiteral("two.sql"))), lineA + lineB);

  // A cancelled save writes nothing; the line stays in the text buffer.
  prompts->saves << std::nullopt;
  sequences::createSequenceSql(main);
  EXPECT_EQ(main.textBuffer().toLatin1(), lineA + lineB + lineB);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(SequenceCommands, ANameThatIsNotPlainGoesInDoubleQuoted) {
  run({"Create sequence \"Order_Seq\" Nocache", "Create sequence ORDER_SEQ Nocache"});
  draw("ORDER_SEQ", 5);

  // Modify: altered under its own name, not renamed.
  selectSequence("Order_Seq");
  testsupport::whenModal([&](QWidget* w) {
    auto* d = qobject_cast<TSequnces*>(w);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Edit1->text(), QStringLiteral("Order_Seq"));
    d->IntEdit2->setText(QStringLiteral("900"));
    QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    if (d->isVisible()) d->done(QDialog::Rejected);
  });
  sequences::modifySequence(main);
  EXPECT_EQ(main.command().commandText(),
            QStringLiteral("Alter Sequence \"Order_Seq\" Increment By 1 Maxvalue 900 NoCycle  "
                           "NoOrder  NOCACHE "));
  EXPECT_EQ(sequenceField("Order_Seq", "MAX_VALUE"), QStringLiteral("900"));

  // Change Next Value moves that sequence and no other.
  selectSequence("Order_Seq");
  changeNextValueTo(QStringLiteral("40"));
  EXPECT_EQ(nextval("\"Order_Seq\""), QStringLiteral("40"));
  EXPECT_EQ(nextval("ORDER_SEQ"), QStringLiteral("6"));

  // Create Sql scripts a statement that re-creates it.
  selectSequence("Order_Seq");
  QTemporaryDir dir;
  prompts->saves << std::make_pair(QDir(dir.path()).filePath("s.sql"), 1);
  sequences::createSequenceSql(main);
  EXPECT_TRUE(main.textBuffer().startsWith(
      QStringLiteral("Create Sequence \"Order_Seq\" START WITH 1 INCREMENT BY 1 MAXVALUE 900 ")))
      << main.textBuffer().toStdString();

  // Drop takes that sequence only.
  selectSequence("Order_Seq");
  prompts->answers << QMessageBox::Yes;
  sequences::dropSequence(main);
  EXPECT_EQ(main.command().commandText(), QStringLiteral("Drop Sequence \"Order_Seq\""));
  EXPECT_FALSE(sequenceExists("Order_Seq"));
  EXPECT_TRUE(sequenceExists("ORDER_SEQ"));
}
