#!/usr/bin/env python3
"""Quandrel beside DB Browser for SQLite (Debian `sqlitebrowser`), the closest peer among desktop
tools, on the same machine in the same run, under a private Xvfb display.

  start     start of the process to its first window shown (Quandrel: "User Login"; the peer: its
            main window), and the peak memory once the window has settled;
  table     the peer opening a table of N rows (`sqlitebrowser -t BIG FILE`): start to its
            window showing the file, start to the process going idle (first rows read), and its
            peak memory; then Ctrl+End to the last row: time to idle and peak memory. Quandrel's
            own figures for the same rows come from dataview_bench (run here when given), which
            also times sqlite3 on the same rows.

  signon    with --signon, for each size of --sizes: Quandrel's sign-on in the real main window
            (signon_bench: Enter on the Login button to the table list painted, peak memory; one
            process a run) on a copy of schema_bench's engine schema of that size, beside sqlite3
            opening the plain SQLite schema of the same shape and listing its tables (the shell,
            start to exit), and the peer opening that file (`sqlitebrowser FILE`: start to its
            window showing the file, start to idle with the schema shown, peak memory). With
            --typing-ms N, also the sign-on with Enter N ms after the database is named: the
            login dialog starts opening a named database file at once.

  bench/peer_bench.py --quandrel build/app/quandrel [--runs 7]
                      [--dataview build/bench/dataview_bench --rows 100000,1000000]
                      [--signon build/bench/signon_bench --schemas /tmp/schema-bench
                       --sizes 1000,10000 [--typing-ms 300]]
                      [--dir /tmp/quandrel-peer-bench]

The schemas for --signon are schema_bench's (QUANDREL_BENCH_DIR): engine-N.qdb (user BENCH,
password "bench") and sqlite-N.db. They are copied to --dir and only the copies are opened; the
login dialog signs on with the password upper-cased, so the copy's BENCH gets the password
"BENCH" first (through quandrel-sql).

The plain SQLite files for the peer hold the very rows of the engine's table: dataview_bench makes
both (and keeps them in --dir). Needs xvfb, xdotool, sqlite3 and sqlitebrowser (scripts/deps).
"""
import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

TICK = os.sysconf("SC_CLK_TCK")


def cpu_ticks(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime + stime
    except OSError:
        return None


def status_kb(pid, key):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return -1


def find_window(name, env, pid=None):
    args = ["xdotool", "search", "--onlyvisible"]
    if pid is not None:
        args += ["--pid", str(pid)]
    args += ["--name", name]
    r = subprocess.run(args, env=env, capture_output=True, text=True)
    ids = r.stdout.split()
    return ids[0] if ids else None


def wait_for_window(name, env, proc, start, limit=60.0):
    """Seconds from `start` until a visible window whose name matches `name`."""
    while time.monotonic() - start < limit:
        if proc.poll() is not None:
            raise RuntimeError(f"process ended with {proc.returncode} before its window")
        wid = find_window(name, env)
        if wid:
            return time.monotonic() - start, wid
        time.sleep(0.002)
    raise RuntimeError(f"no window named {name!r} within {limit} s")


def wait_idle(pid, start, quiet=0.15, limit=600.0):
    """Seconds from `start` until the process has used no CPU for `quiet` seconds (the quiet
    time itself not counted)."""
    last = cpu_ticks(pid)
    last_change = time.monotonic()
    while time.monotonic() - start < limit:
        time.sleep(0.01)
        now = cpu_ticks(pid)
        if now is None:
            break
        if now != last:
            last, last_change = now, time.monotonic()
        elif time.monotonic() - last_change >= quiet:
            break
    return last_change - start


def stop(proc):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def start_xvfb():
    for n in range(90, 140):
        if os.path.exists(f"/tmp/.X11-unix/X{n}") or os.path.exists(f"/tmp/.X{n}-lock"):
            continue
        proc = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(200):
            if os.path.exists(f"/tmp/.X11-unix/X{n}"):
                return proc, f":{n}"
            time.sleep(0.01)
        stop(proc)
    raise RuntimeError("no free display for Xvfb")


def start_to_window(cmd, name, env, runs):
    times, peaks = [], []
    for i in range(runs + 1):  # the first run warms the caches and is not counted
        start = time.monotonic()
        proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            t, _ = wait_for_window(name, env, proc, start)
            wait_idle(proc.pid, start)
            peak = status_kb(proc.pid, "VmHWM")
        finally:
            stop(proc)
        if i > 0:
            times.append(t * 1000)
            peaks.append(peak / 1024)
    return statistics.median(times), statistics.median(peaks)


def peer_table(db, env, runs):
    """The peer opening table BIG of `db`, then Ctrl+End."""
    base = os.path.basename(db)
    shown, idle, peak, end, end_peak = [], [], [], [], []
    for i in range(runs + 1):
        start = time.monotonic()
        proc = subprocess.Popen(["sqlitebrowser", "-t", "BIG", db], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            t, wid = wait_for_window(base, env, proc, start)
            t_idle = wait_idle(proc.pid, start)
            p = status_kb(proc.pid, "VmHWM")
            # Ctrl+End in the grid, which has the focus after opening the table.
            subprocess.run(["xdotool", "windowfocus", "--sync", wid], env=env,
                           capture_output=True)
            before_end = time.monotonic()
            subprocess.run(["xdotool", "key", "--window", wid, "ctrl+End"], env=env,
                           capture_output=True)
            t_end = wait_idle(proc.pid, before_end, quiet=0.3)
            p_end = status_kb(proc.pid, "VmHWM")
        finally:
            stop(proc)
        if i > 0:
            shown.append(t * 1000)
            idle.append(t_idle * 1000)
            peak.append(p / 1024)
            end.append(t_end * 1000)
            end_peak.append(p_end / 1024)
    m = statistics.median
    return m(shown), m(idle), m(peak), m(end), m(end_peak)


def run_timed(cmd, env):
    """Wall-clock ms of a process from start to exit, and its ru_maxrss in MiB (which counts
    this script's own resident memory at the fork: not the child's own figure)."""
    start = time.monotonic()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        raise RuntimeError(f"{cmd[0]} ended with {proc.returncode}")
    return (time.monotonic() - start) * 1000, usage.ru_maxrss / 1024


def quandrel_signon(signon, db, env, runs, typing_ms=0):
    """Medians of signon_bench's figures over `runs` runs (one process each); Enter comes
    `typing_ms` after the database is named."""
    figures = []
    for i in range(runs + 1):  # the first run warms the caches and is not counted
        r = subprocess.run([signon, "--db", db, "--typing-ms", str(typing_ms)], env=env,
                           capture_output=True, text=True, timeout=600)
        if r.returncode != 0:
            raise RuntimeError(f"signon_bench failed: {r.stderr.strip()}")
        line = r.stdout.strip().splitlines()[-1]
        if i > 0:
            figures.append({k: float(v) for k, v in re.findall(r"(\w+)=(-?[\d.]+)", line)})
    return {k: statistics.median(f[k] for f in figures) for k in figures[0]}


def sqlite3_list(db, env, runs):
    sql = "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name"
    times, peaks = [], []
    for i in range(runs + 1):
        t, p = run_timed(["sqlite3", db, sql], env)
        if i > 0:
            times.append(t)
            peaks.append(p)
    return statistics.median(times), statistics.median(peaks)


def peer_open(db, env, runs):
    """The peer opening `db`: start to its window with the file, start to idle, peak memory."""
    base = os.path.basename(db)
    shown, idle, peak = [], [], []
    for i in range(runs + 1):
        start = time.monotonic()
        proc = subprocess.Popen(["sqlitebrowser", db], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            t, _ = wait_for_window(base, env, proc, start)
            t_idle = wait_idle(proc.pid, start, quiet=0.3)
            p = status_kb(proc.pid, "VmHWM")
        finally:
            stop(proc)
        if i > 0:
            shown.append(t * 1000)
            idle.append(t_idle * 1000)
            peak.append(p / 1024)
    m = statistics.median
    return m(shown), m(idle), m(peak)


def signon_figures(a, env, empty_peer_ms):
    quandrel_sql = a.quandrel_sql or os.path.join(
        os.path.dirname(os.path.abspath(a.signon)), "..", "cli", "quandrel-sql")
    rows = []
    for n in [int(s) for s in a.sizes.split(",") if s]:
        engine_db = os.path.join(a.dir, f"signon-{n}.qdb")
        plain_db = os.path.join(a.dir, f"signon-{n}.db")
        shutil.copyfile(os.path.join(a.schemas, f"engine-{n}.qdb"), engine_db)
        shutil.copyfile(os.path.join(a.schemas, f"sqlite-{n}.db"), plain_db)
        script = os.path.join(a.dir, "password.sql")
        with open(script, "w") as f:
            f.write('ALTER USER BENCH IDENTIFIED BY "BENCH";\n')
        subprocess.run([quandrel_sql, "--database", engine_db, "--user", "BENCH", script],
                       env=dict(env, QUANDREL_PASSWORD="bench"), check=True,
                       stdout=subprocess.DEVNULL)
        q = quandrel_signon(a.signon, engine_db, env, a.runs)
        typed = quandrel_signon(a.signon, engine_db, env, a.runs, a.typing_ms) if a.typing_ms else None
        s_ms, s_mb = sqlite3_list(plain_db, env, a.runs)
        p_shown, p_idle, p_mb = peer_open(plain_db, env, a.runs)
        rows.append((n, q, s_ms, s_mb, p_shown, p_idle, p_mb))
        print(f"\n{n} tables: sign-on to the table list (median of {a.runs})")
        print(f"  Quandrel: Enter to the table list painted {q['painted_ms']:9.1f} ms "
              f"(CPU {q['cpu_ms']:.1f}), peak {q['peak_mib']:6.1f} MiB")
        print(f"    connect {q['connect_ms']:.1f} ms, list statement {q['list_ms']:.1f} ms, "
              f"window {q['window_ms']:.1f} ms; {int(q['rows'])} rows")
        if typed:
            print(f"  Quandrel, Enter {a.typing_ms} ms after the database was named "
                  f"{typed['painted_ms']:9.1f} ms (CPU {typed['cpu_ms']:.1f}), peak "
                  f"{typed['peak_mib']:6.1f} MiB; / sqlite3 {typed['painted_ms'] / s_ms:6.2f}")
        print(f"  sqlite3: open + list the tables        {s_ms:9.1f} ms")
        print(f"  peer: start to idle, the schema shown  {p_idle:9.1f} ms, peak {p_mb:6.1f} MiB "
              f"(window with the file at {p_shown:.1f} ms; less its empty start "
              f"{p_idle - empty_peer_ms:.1f} ms)")
        print(f"  Quandrel / sqlite3 {q['painted_ms'] / s_ms:6.2f} (goal 2);"
              f"  / peer {q['painted_ms'] / p_idle:6.3f} (goal 0.2);"
              f"  memory / peer {q['peak_mib'] / p_mb:5.2f} (goal 1)")
        sys.stdout.flush()
    return rows


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--quandrel", default="build/app/quandrel")
    ap.add_argument("--dataview", default="")
    ap.add_argument("--quandrel-sql", default="")
    ap.add_argument("--rows", default="100000,1000000")
    ap.add_argument("--signon", default="")
    ap.add_argument("--schemas", default="/tmp/schema-bench")
    ap.add_argument("--sizes", default="1000,10000")
    ap.add_argument("--runs", type=int, default=7)
    # with --signon: also the sign-on with Enter this long after the database is named (the
    # login dialog opens a named database file at once; 300 is about two key presses)
    ap.add_argument("--typing-ms", type=int, default=0)
    ap.add_argument("--dir", default="/tmp/quandrel-peer-bench")
    a = ap.parse_args()
    for tool in ("Xvfb", "xdotool", "sqlitebrowser", "sqlite3"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is not installed")
    os.makedirs(a.dir, exist_ok=True)

    xvfb, display = start_xvfb()
    home = tempfile.mkdtemp(prefix="peer-home-")
    runtime = os.path.join(home, "run")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, DISPLAY=display, HOME=home, XDG_RUNTIME_DIR=runtime,
               XDG_CONFIG_HOME=os.path.join(home, ".config"))
    env.pop("QT_QPA_PLATFORM", None)
    try:
        print(f"start to first window (median of {a.runs}; peak memory when settled)")
        q_ms, q_mb = start_to_window([a.quandrel], "^User Login$", env, a.runs)
        p_ms, p_mb = start_to_window(["sqlitebrowser"], "DB Browser for SQLite", env, a.runs)
        print(f"  Quandrel (User Login)      {q_ms:8.1f} ms {q_mb:7.1f} MiB")
        print(f"  DB Browser for SQLite      {p_ms:8.1f} ms {p_mb:7.1f} MiB")
        print(f"  ratio                      {q_ms / p_ms:8.2f}    {q_mb / p_mb:7.2f}")
        sys.stdout.flush()

        if a.signon:
            signon_figures(a, env, p_ms)

        if a.dataview:
            quandrel_sql = a.quandrel_sql or os.path.join(
                os.path.dirname(os.path.abspath(a.dataview)), "..", "cli", "quandrel-sql")
            for rows in [int(r) for r in a.rows.split(",") if r]:
                engine_db = os.path.join(a.dir, f"big-{rows}.qdb")
                plain_db = os.path.join(a.dir, f"big-{rows}.sqlite")
                print(f"\n{rows} rows: Quandrel's data viewer (dataview_bench, offscreen)")
                sys.stdout.flush()
                subprocess.run([a.dataview, "--db", engine_db, "--rows", str(rows), "--plain",
                                plain_db, "--cli", quandrel_sql],
                               env=dict(env, QT_QPA_PLATFORM="offscreen"), check=True)
                shown, idle, peak, end, end_peak = peer_table(plain_db, env, max(1, a.runs // 2))
                print(f"{rows} rows: DB Browser for SQLite opening the same rows (sqlitebrowser -t BIG)")
                print(f"  start to window with the file      {shown:8.1f} ms")
                print(f"  start to first rows read (idle)    {idle:8.1f} ms, peak {peak:7.1f} MiB")
                print(f"  less start to its empty window     {idle - p_ms:8.1f} ms")
                print(f"  Ctrl+End to the last row (idle)    {end:8.1f} ms, peak {end_peak:7.1f} MiB")
                sys.stdout.flush()
    finally:
        stop(xvfb)
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
