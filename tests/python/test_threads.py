"""The GIL is released while mining, and Ctrl-C stops a run and leaves nothing running."""

import os
import signal
import subprocess
import sys
import textwrap

import pytest

# Each child mines data that never ends, says "mining" once the run is under way, and reports
# how the run ended; then it checks that nothing of the run still reads its data, and that a
# new run works.
CHILD_HEAD = """
import itertools, os, sys, threading, time
import lodeminer
progress = [0]
"""
CHILD_TAIL = """
try:
    lodeminer.mine(data, ["base", "hot"], quiet=True)
    print("finished")
except KeyboardInterrupt:
    print("KeyboardInterrupt")
# The run has ended when mine() returns: nothing calls the generator or the file object after
# it, and the FIFO's writer, with no reader left, fails its next write and ends.
feeder = globals().get("feeder")
if feeder is not None:
    feeder.join(60)
    print("still reading" if feeder.is_alive() else "stopped")
else:
    taken = progress[0]
    time.sleep(0.3)
    print("still reading" if progress[0] != taken else "stopped")
print(lodeminer.mine([["hot", "x"], ["base"]], ["base", "hot"]).transactions)
"""
ENDLESS = {
    "generator": """
def baskets():
    for i in itertools.count():
        progress[0] = i
        if i == 20000:
            print("mining", flush=True)
        yield ["hot", "x%d" % (i % 50)] if i % 3 else ["base", "y%d" % (i % 7)]
data = baskets()
""",
    "file object": """
class Endless:
    def read(self, n):
        progress[0] += 1
        if progress[0] == 5:
            print("mining", flush=True)
        return (b"hot,x1,x2\\nbase,y\\n" * (n // 16 + 1))[:n]
data = Endless()
""",
    "FIFO path": """
data = sys.argv[1]
os.mkfifo(data)
def feed():
    try:
        with open(data, "wb") as fifo:
            for i in itertools.count():
                fifo.write(b"hot,x1,x2\\nbase,y\\n" * 4096)
                progress[0] = i
                if i == 50:
                    print("mining", flush=True)
    except BrokenPipeError:
        pass
feeder = threading.Thread(target=feed, daemon=True)
feeder.start()
""",
}


@pytest.mark.parametrize("kind", ENDLESS)
def test_ctrl_c_stops_the_run(tmp_path, kind):
    script = CHILD_HEAD + ENDLESS[kind] + CHILD_TAIL
    child = subprocess.Popen([sys.executable, "-c", script, str(tmp_path / "fifo")],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "mining\n", child.stderr.read()
        child.send_signal(signal.SIGINT)
        assert child.stdout.readline() == "KeyboardInterrupt\n", child.stderr.read()
        assert child.stdout.read() == "stopped\n2\n"
        assert child.wait(timeout=60) == 0
    finally:
        child.kill()
        child.wait()


def test_other_threads_run_while_mining(tmp_path):
    # The data comes from a FIFO that a Python thread fills: a run that held the GIL would
    # wait for that thread forever.
    script = textwrap.dedent("""
        import os, sys, threading
        import lodeminer
        fifo = sys.argv[1]
        os.mkfifo(fifo)
        written = [0]
        def feed():
            with open(fifo, "wb") as out:
                for i in range(3000):
                    out.write(b"hot,x\\n" if i % 2 else b"base,y\\n")
                    out.flush()
                    written[0] += 1
        thread = threading.Thread(target=feed)
        thread.start()
        rules = lodeminer.mine(fifo, ["base", "hot"])
        thread.join()
        print(written[0], rules.transactions)
    """)
    child = subprocess.run([sys.executable, "-c", script, str(tmp_path / "fifo")],
                           capture_output=True, text=True, timeout=120)
    assert child.stdout == "3000 3000\n", child.stderr
