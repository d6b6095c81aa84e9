#!/usr/bin/env python3
"""Single-row INSERTs as a script sends them, through quandrel-sql, beside sqlite3 doing the same
on a plain SQLite file of the same shape, in the same run.

  bench/inserts_bench.py --quandrel-sql build/cli/quandrel-sql [--rows 20000] [--per-commit 10]
                         [--runs 3] [--dir /tmp/quandrel-inserts-bench]

Each run starts from an empty table (four columns: NUMBER key, VARCHAR2(40), NUMBER(10,2), DATE):
`--rows` INSERT statements, each a statement of its own with its values written in it, and a
COMMIT after every `--per-commit`. Prints the median wall-clock time of each program over `--runs`
runs (the quandrel-sql figure includes its sign-on, about 15 ms of argon2id; the sqlite3 figure its
open) and the ratio.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time


def script(rows, per_commit, oracle):
    out = []
    for i in range(rows):
        date = "sysdate" if oracle else "datetime('now')"
        out.append(f"insert into t values ({i}, 'name {i}', {i}.25, {date});")
        if i % per_commit == per_commit - 1:
            out.append("commit;")
    if not oracle:
        out.insert(0, "begin;")
        out = [("commit; begin;" if line == "commit;" else line) for line in out]
        out.append("commit;")
    return "\n".join(out) + "\n"


def timed(cmd, stdin_path=None, env=None):
    with open(stdin_path or os.devnull, "rb") as stdin:
        a = time.perf_counter()
        subprocess.run(cmd, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env=env, check=True)
        return (time.perf_counter() - a) * 1000


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--quandrel-sql", default="build/cli/quandrel-sql")
    ap.add_argument("--rows", type=int, default=20000)
    ap.add_argument("--per-commit", type=int, default=10)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--dir", default="/tmp/quandrel-inserts-bench")
    a = ap.parse_args()
    shutil.rmtree(a.dir, ignore_errors=True)
    os.makedirs(a.dir)
    env = dict(os.environ, QUANDREL_PASSWORD="bench")
    qdb, plain = os.path.join(a.dir, "inserts.qdb"), os.path.join(a.dir, "inserts.db")
    subprocess.run([a.quandrel_sql, "--database", qdb, "--create", "-e",
                    "create user bench identified by bench", "-e", "grant connect, resource to bench"],
                   env=env, check=True, stdout=subprocess.DEVNULL)
    subprocess.run([a.quandrel_sql, "--database", qdb, "--user", "bench", "-e",
                    "create table t (id number primary key, name varchar2(40), amount number(10,2), "
                    "created date)"], env=env, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["sqlite3", plain, "pragma journal_mode = wal; pragma synchronous = normal; "
                    "create table t (id integer primary key, name text, amount numeric, created text)"],
                   check=True, stdout=subprocess.DEVNULL)
    oracle_sql, plain_sql = os.path.join(a.dir, "oracle.sql"), os.path.join(a.dir, "plain.sql")
    with open(oracle_sql, "w") as f:
        f.write(script(a.rows, a.per_commit, True))
    with open(plain_sql, "w") as f:
        f.write("pragma synchronous = normal;\n" + script(a.rows, a.per_commit, False))
    q, s = [], []
    for _ in range(a.runs):
        subprocess.run([a.quandrel_sql, "--database", qdb, "--user", "bench", "-e", "truncate table t"],
                       env=env, check=True, stdout=subprocess.DEVNULL)
        q.append(timed([a.quandrel_sql, "--database", qdb, "--user", "bench", oracle_sql], env=env))
        subprocess.run(["sqlite3", plain, "delete from t"], check=True)
        s.append(timed(["sqlite3", plain], stdin_path=plain_sql))
    mq, ms = statistics.median(q), statistics.median(s)
    print(f"{a.rows} single-row INSERTs, a COMMIT every {a.per_commit} (median of {a.runs})")
    print(f"  quandrel-sql  {mq:9.1f} ms  ({mq * 1000 / a.rows:6.1f} us a statement)")
    print(f"  sqlite3       {ms:9.1f} ms  ({ms * 1000 / a.rows:6.1f} us a statement)")
    print(f"  ratio         {mq / ms:9.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
