#!/usr/bin/env python3
"""The make-run family's CPU time per 5-second interval beside `top -b -n 1`.

Starts `scripts/run` (the family of `make run`: kavo-server, the collectors,
the general servers, the stand-ins of the simulated subsystems and the
node's services) without a display, on a node folder and ports of its own,
waits until the family is whole (a minute after its start the main process
starts the TMF server and history; what a start costs is no cost of an
interval), then measures a number of 5-second intervals: the CPU time of
every process of the node (all its threads, /proc/PID/task/*/schedstat, the
scheduler's run time) beside `top -b -n 1` run once each interval (its CPU
time from wait4, the same run time). Prints the family's milliseconds per
interval, top's, their ratio, and each process's and each program's share.

Not a test: run it alone, from the checkout, after a build:
    server/subsys/bench/makerun_family_bench.py [--build build] [--port 7351]
        [--intervals 10] [--settle 75]
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

INTERVAL = 5.0


def run_ns(pid):
    total = 0
    try:
        for tid in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                    total += int(f.read().split()[0])
            except (OSError, ValueError, IndexError):
                pass
    except OSError:
        return None
    return total


def environ(pid):
    try:
        with open(f"/proc/{pid}/environ", "rb") as f:
            return dict(e.split(b"=", 1) for e in f.read().split(b"\0") if b"=" in e)
    except OSError:
        return None


def family(node):
    """The processes of the node: those whose KAVO_NODE is its folder."""
    want = node.encode()
    out = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        env = environ(int(name))
        if env is None or env.get(b"KAVO_NODE") != want:
            continue
        program = env.get(b"KAVO_PROC_PROGRAM", b"").decode(errors="replace")
        proc_name = env.get(b"KAVO_PROC_NAME", b"").decode(errors="replace")
        if not program:
            try:
                with open(f"/proc/{name}/comm") as f:
                    program = f.read().strip()
            except OSError:
                continue
        out[int(name)] = (program.rsplit(".", 1)[-1], proc_name)
    return out


def host_processes():
    return sum(1 for n in os.listdir("/proc") if n.isdigit())


def top_ms():
    pid = os.fork()
    if pid == 0:
        try:
            devnull = os.open(os.devnull, os.O_WRONLY)
            os.dup2(devnull, 1)
            os.dup2(devnull, 2)
            os.execvp("top", ["top", "-b", "-n", "1"])
        finally:
            os._exit(127)
    _, _, ru = os.wait4(pid, 0)
    return (ru.ru_utime + ru.ru_stime) * 1000.0


def listening(port):
    hexport = ":%04X " % port
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as f:
                for line in f.readlines()[1:]:
                    cols = line.split()
                    if len(cols) > 3 and cols[1].endswith(hexport.strip()) and cols[3] == "0A":
                        return True
        except OSError:
            pass
    return False


def main():
    top_dir = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(top_dir, "build"))
    ap.add_argument("--port", type=int, default=7351)
    ap.add_argument("--intervals", type=int, default=10)
    ap.add_argument("--settle", type=float, default=75.0, help="seconds from the start to the first measured interval")
    args = ap.parse_args()
    if shutil.which("top") is None:
        sys.exit("no top on this host")
    work = tempfile.mkdtemp(prefix="kavo-family-bench-")
    node = os.path.join(work, "node")
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env.update(KAVO_RUN_NODE=node, KAVO_RUN_SETTINGS=os.path.join(work, "client"), KAVO_PORT=str(args.port),
               KAVO_RUN_FTP_PORT=str(args.port + 20))
    for port in (args.port, args.port + 20):
        if listening(port):
            sys.exit("port %d is in use on this host: give another with --port" % port)
    run = subprocess.Popen([os.path.join(top_dir, "scripts", "run"), args.build], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, start_new_session=True)
    started = time.monotonic()
    try:
        while not listening(args.port):
            if run.poll() is not None or time.monotonic() - started > 60:
                sys.exit("the family did not listen on port %d within a minute (its log: %s/log/home.txt)" %
                         (args.port, node))
            time.sleep(0.2)
        while time.monotonic() - started < args.settle:
            time.sleep(0.5)
        members = family(node)
        if run.poll() is not None or not members:
            sys.exit("the family did not start (its log: %s/log/home.txt)" % node)
        before = {p: run_ns(p) for p in members}
        top_total = 0.0
        begin = time.monotonic()
        for i in range(args.intervals):
            top_total += top_ms()
            next_at = begin + (i + 1) * INTERVAL
            time.sleep(max(0.0, next_at - time.monotonic()))
        # Processes that started meanwhile (a general server) count from 0.
        members.update(family(node))
        shares = {}
        total_ns = 0
        for pid, kind in members.items():
            now = run_ns(pid)
            if now is None:
                continue
            used = now - min(before.get(pid) or 0, now)
            total_ns += used
            shares.setdefault(kind, [0, 0])
            shares[kind][0] += 1
            shares[kind][1] += used
        n = args.intervals
        fam = total_ns / 1e6 / n
        topm = top_total / n
        print("%10s %8s %18s %10s %7s" % ("processes", "family", "family ms/interval", "top ms", "ratio"))
        print("%10d %8d %18.2f %10.2f %7.3f" % (host_processes(), len(members), fam, topm, fam / topm if topm else 0))
        by_program = {}
        for (program, name), (count, used) in shares.items():
            by_program.setdefault(program, [0, 0])
            by_program[program][0] += count
            by_program[program][1] += used
        print("each process (ms per interval):")
        for (program, name), (count, used) in sorted(shares.items(), key=lambda kv: -kv[1][1]):
            print("  %-10s %-8s x%-3d %8.3f" % (program, name or "-", count, used / 1e6 / n))
        print("each program (ms per interval, share of the family):")
        for program, (count, used) in sorted(by_program.items(), key=lambda kv: -kv[1][1]):
            print("  %-24s x%-3d %8.3f %6.1f %%" % (program, count, used / 1e6 / n, 100.0 * used / max(total_ns, 1)))
    finally:
        try:
            os.killpg(run.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            run.wait(timeout=30)
        except subprocess.TimeoutExpired:
            os.killpg(run.pid, signal.SIGKILL)
            run.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
