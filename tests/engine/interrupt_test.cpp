// Session::interrupt(): a statement or fetch stops with ORA-01013, from another thread, and is
// undone; the session goes on working.
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "engine_fixture.h"

namespace enginetest {
namespace {

const std::string kCancelled = "ORA-01013: user requested cancel of current operation";

class InterruptTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    run({"create table n (v number(10))", "create table copy (v number(10))"});
    s().execute("insert into n (v) values (1)");
    for (int k = 1; k <= 1024; k *= 2) s().execute("insert into n (v) select v + " + std::to_string(k) + " from n");
  }
  // Runs `work` while another thread keeps interrupting the session until `work` returns; the
  // message of the error `work` ended with, or "OK".
  std::string cancelled(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::thread canceller([&] {
      while (!done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        s().interrupt();
      }
    });
    std::string out = "OK";
    try {
      work();
    } catch (const engine::OraError& e) {
      out = e.what();
    }
    done = true;
    canceller.join();
    return out;
  }
};

constexpr const char* kLong = "select count(*) from n a, n b, n c where a.v + b.v + c.v > 0";

TEST_F(InterruptTest, ExecutedQueryStops) {
  EXPECT_EQ(cancelled([&] { s().execute(kLong); }), kCancelled);
  EXPECT_EQ(rows("select count(*) from n"), (Rows{{"2048"}}));
}

TEST_F(InterruptTest, StreamedFetchStops) {
  EXPECT_EQ(cancelled([&] {
              // no row ever comes: the fetch runs until it is cancelled (a.v = -1 alone SQLite
              // answers through an automatic index in less than the canceller's first 50 ms)
              auto c = s().query("select a.v, b.v, c.v from n a, n b, n c where a.v + b.v + c.v < 0");
              engine::Row r;
              while (c->next(r)) {
              }
            }),
            kCancelled);
  EXPECT_EQ(rows("select max(v) from n"), (Rows{{"2048"}}));
}

TEST_F(InterruptTest, OpenCursorGivesCancelOnItsNextFetch) {
  for (const char* q : {"select v from n order by v", "select table_name from user_tables"}) {
    auto c = s().query(q);
    engine::Row r;
    ASSERT_TRUE(c->next(r)) << q;
    s().interrupt();
    try {
      c->next(r);
      ADD_FAILURE() << q << ": fetch after interrupt went on";
    } catch (const engine::OraError& e) {
      EXPECT_EQ(std::string(e.what()), kCancelled) << q;
    }
    EXPECT_FALSE(c->next(r)) << q;
  }
  // what begins after the interrupt runs normally
  EXPECT_EQ(rows("select count(*) from n where v <= 10"), (Rows{{"10"}}));
}

TEST_F(InterruptTest, CancelledInsertIsUndone) {
  run({"insert into copy (v) values (42)"});
  EXPECT_EQ(cancelled([&] {
              s().execute("insert into copy (v) select a.v from n a, n b, n c");
            }),
            kCancelled);
  EXPECT_EQ(rows("select v from copy"), (Rows{{"42"}}));
  EXPECT_EQ(err("insert into copy (v) values (43)"), "OK");
  EXPECT_EQ(rows("select count(*) from copy"), (Rows{{"2"}}));
}

}  // namespace
}  // namespace enginetest
