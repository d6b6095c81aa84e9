// Start-up, the sign-on loop, Change user and Exit, on a real database.
#include "tests/app/signonfixture.h"

#include "statements/liststatements.h"

namespace {

using testsupport::LoginAnswer;
using testsupport::SignOnTest;

TEST_F(SignOnTest, SignOnSucceedsAndTheMainWindowShowsTheTables) {
  db.run({"CREATE TABLE EMP (ID NUMBER)", "CREATE TABLE DEPT (ID NUMBER)"});
  startAs("scott", "tiger");  // typed in lower case, sent upper-cased
  EXPECT_TRUE(prompts->calls.isEmpty());
  EXPECT_EQ(login.shown, 1);
  EXPECT_EQ(login.fieldsAtShow, QStringList({"||"}));
  EXPECT_FALSE(dataModule->signOnLeft());
  EXPECT_TRUE(dataModule->connection().isOpen());
  EXPECT_EQ(dataModule->signedOnUser(), "SCOTT");
  EXPECT_FALSE(dataModule->connection().connectionString().contains("TIGER"));
  EXPECT_TRUE(main->isVisible());
  EXPECT_EQ(main->windowTitle(), "Quandrel 1.0  | User : SCOTT");
  EXPECT_EQ(main->savedCaption(), "Quandrel 1.0");
  EXPECT_EQ(main->objectKind(), statements::ObjectKind::Tables);
  EXPECT_EQ(main->JvOutlookBar1->currentIndex(), 0);
  EXPECT_EQ(main->listReadCount(), 1);
  EXPECT_EQ(list().commandText(), statements::listStatement(statements::ObjectKind::Tables));
  EXPECT_EQ(list().recordCount(), 2);
  EXPECT_EQ(current("TABLE_NAME"), "DEPT");
}

TEST_F(SignOnTest, FailedAttemptsWarnAndOfferANewEmptyDialog) {
  prompts->answers << QMessageBox::Yes << QMessageBox::Yes;
  start({{"scott", "wrong", db.qpath()},
         {"scott", "tiger", db.qpath() + ".nowhere"},
         {"scott", "tiger", db.qpath()}});
  EXPECT_EQ(login.shown, 3);
  EXPECT_EQ(login.fieldsAtShow, QStringList({"||", "||", "||"}));
  ASSERT_EQ(prompts->calls.size(), 2);
  for (const auto& call : prompts->calls) {
    EXPECT_EQ(call.text, "Invalid Username/password");
    EXPECT_EQ(call.icon, widgets::Icon::Warning);
    EXPECT_EQ(call.buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
  }
  EXPECT_TRUE(dataModule->connection().isOpen());
  EXPECT_EQ(main->windowTitle(), "Quandrel 1.0  | User : SCOTT");
  EXPECT_EQ(main->listReadCount(), 1);
}

TEST_F(SignOnTest, EmptyFieldsFailLikeAnyOtherAttempt) {
  prompts->answers << QMessageBox::Yes;
  start({{"", "", ""}, LoginAnswer::Exit()});
  EXPECT_EQ(prompts->messages(), QStringList({"Invalid Username/password"}));
  EXPECT_TRUE(dataModule->signOnLeft());
  EXPECT_EQ(dataModule->signedOnUser(), "");  // the rejected (empty) name
}

TEST_F(SignOnTest, ExitAtStartEndsWithNothingShownOrRead) {
  start({LoginAnswer::Exit()});
  EXPECT_TRUE(dataModule->signOnLeft());
  EXPECT_FALSE(dataModule->connection().isOpen());
  EXPECT_FALSE(main->isVisible());  // the show handler closed the window at once
  EXPECT_EQ(main->listReadCount(), 0);
  EXPECT_EQ(main->windowTitle(), "Quandrel 1.0");
  EXPECT_TRUE(prompts->calls.isEmpty());
}

TEST_F(SignOnTest, ChangeUserKeepsTheCaptionFromGrowing) {
  db.addUser("ADAMS", "PW");
  db.run({"CREATE TABLE SCOTT_T (X NUMBER)"});
  {
    auto s = db.session("ADAMS", "PW");
    s->execute("CREATE TABLE ADAMS_T (X NUMBER)");
  }
  startAs("scott", "tiger");
  main->JvOutlookBar1->setCurrentIndex(4);
  ASSERT_EQ(main->objectKind(), statements::ObjectKind::Indexes);

  changeUser({{"adams", "pw", db.qpath()}});
  EXPECT_EQ(main->windowTitle(), "Quandrel 1.0  | User : ADAMS");
  EXPECT_EQ(main->objectKind(), statements::ObjectKind::Tables);
  EXPECT_EQ(main->JvOutlookBar1->currentIndex(), 0);
  EXPECT_EQ(list().commandText(), statements::listStatement(statements::ObjectKind::Tables));
  EXPECT_EQ(current("TABLE_NAME"), "ADAMS_T");

  prompts->answers << QMessageBox::Yes;
  changeUser({{"scott", "bad", db.qpath()}, {"scott", "tiger", db.qpath()}});
  EXPECT_EQ(prompts->messages(), QStringList({"Invalid Username/password"}));
  EXPECT_EQ(main->windowTitle(), "Quandrel 1.0  | User : SCOTT");
  EXPECT_EQ(current("TABLE_NAME"), "SCOTT_T");

  changeUser({{"scott", "tiger", db.qpath()}});
  EXPECT_EQ(main->windowTitle(), "Quandrel 1.0  | User : SCOTT");
  EXPECT_TRUE(main->isVisible());
}

TEST_F(SignOnTest, ExitDuringChangeUserEndsTheApplication) {
  startAs("scott", "tiger");
  changeUser({LoginAnswer::Exit()});
  EXPECT_TRUE(dataModule->signOnLeft());
  EXPECT_TRUE(dataModule->connection().isOpen());  // the former user's, untouched
  EXPECT_FALSE(main->isVisible());
  EXPECT_FALSE(list().isOpen());  // the close handler closed the list
  EXPECT_EQ(main->windowTitle(), "Quandrel 1.0  | User : SCOTT");
}

TEST_F(SignOnTest, ExitMenuClosesTheWindowAndTheList) {
  startAs("scott", "tiger");
  ASSERT_TRUE(list().isOpen());
  main->Exit1->trigger();
  EXPECT_FALSE(main->isVisible());
  EXPECT_FALSE(list().isOpen());
  dataModule.reset();  // destroying the data module closes the connection
}

TEST_F(SignOnTest, PasswordHoldingSeparatorsSignsOn) {
  db.addUser("ODD", "A;B=C");
  startAs("odd", "a;b=c");
  EXPECT_TRUE(prompts->calls.isEmpty());
  EXPECT_EQ(dataModule->signedOnUser(), "ODD");
  EXPECT_TRUE(dataModule->connection().isOpen());
}

TEST(ConnectionStringOfTheSignOn, JoinsThePiecesAndQuotesOnlyWhatWouldChangeIt) {
  EXPECT_EQ(app::TDataModule1::buildConnectionString("TIGER", "SCOTT", "demo"),
            "Provider=MSDAORA.1;Password=TIGER;User ID=SCOTT;Data Source=demo;"
            "Persist Security Info=True");
  EXPECT_EQ(app::TDataModule1::buildConnectionString("", "", ""),
            "Provider=MSDAORA.1;Password=;User ID=;Data Source=;Persist Security Info=True");
  EXPECT_EQ(app::TDataModule1::buildConnectionString("A;B", "U=V", " my db"),
            "Provider=MSDAORA.1;Password=\"A;B\";User ID=\"U=V\";Data Source=\" my db\";"
            "Persist Security Info=True");
  const auto map = dbaccess::parseConnectionString(
      app::TDataModule1::buildConnectionString("X;Data Source=/etc/passwd", "U", "demo"));
  EXPECT_EQ(map.value("PASSWORD"), "X;Data Source=/etc/passwd");
  EXPECT_EQ(map.value("DATA SOURCE"), "demo");
}

}  // namespace
