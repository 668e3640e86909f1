"""The GIL is released while mining, and Ctrl-C stops a run and leaves nothing running."""

import os
import signal
import subprocess
import sys
import textwrap
import threading

import pytest

# Each child mines data that never ends, or waits for data that does not come, says "mining"
# once the run is under way (or known to wait), and reports how the run ended; then it checks
# that nothing of the run still reads its data, and that a new run works.
CHILD_HEAD = """
import fcntl, gzip, inspect, itertools, os, queue, select, socket, sys, termios, threading, time
import lodeminer
progress = [0]
classes = ["base", "hot"]
kwargs = {}

def wait_until(condition):
    # Only a broken build waits this long: each condition holds within milliseconds.
    for _ in range(2000):
        if condition():
            return
        time.sleep(0.01)
    raise TimeoutError("the run never got there")

def unread(fd):
    # The bytes written to a pipe or socket that its reader has not taken yet.
    count = bytearray(4)
    fcntl.ioctl(fd, termios.FIONREAD, count)
    return int.from_bytes(count, sys.byteorder)

def wait_for_reader_gone(fd):
    # The write end of a pipe or FIFO polls as failed once no reader holds it open.
    waiting = select.poll()
    waiting.register(fd, 0)
    waiting.poll()

def links_to(target):
    # How many of this process's descriptors are open on target (a path, or a pipe's link).
    count = 0
    for fd in os.listdir("/proc/self/fd"):
        try:
            count += os.readlink("/proc/self/fd/" + fd) == target
        except OSError:
            pass
    return count

def hold_fifo(path, content):
    # A writer of the FIFO at path that writes content once the run has opened it, says
    # "mining" once the run has taken it, and then holds the FIFO open silently until the run
    # has closed it.
    def feed():
        fd = os.open(path, os.O_WRONLY)  # returns once the run has opened the FIFO
        os.write(fd, content)
        wait_until(lambda: unread(fd) == 0)
        print("mining", flush=True)
        wait_for_reader_gone(fd)
        os.close(fd)
    feeder = threading.Thread(target=feed, daemon=True)
    feeder.start()
    return feeder

def say_when(condition):
    def watch():
        wait_until(condition)
        print("mining", flush=True)
    threading.Thread(target=watch, daemon=True).start()
"""
CHILD_TAIL = """
try:
    lodeminer.mine(data, classes, quiet=True, **kwargs)
    print("finished")
except KeyboardInterrupt:
    print("KeyboardInterrupt")
# The run has ended when mine() returns: nothing calls the generator or the file object after
# it, no descriptor of the data is left open, and a FIFO's writer, with no reader left, fails its
# next write (or sees its reader gone) and ends.
finish = globals().get("finish")
feeder = globals().get("feeder")
if finish is not None:
    finish()
elif feeder is not None:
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


# Order lines on a FIFO whose writer holds it open after their first rows.
ORDER_LINES_HELD = """
data = sys.argv[1]
os.mkfifo(data)
feeder = hold_fifo(data, b"order,product\\n1,hot\\n1,x\\n2,base\\n")
"""
# What the run itself waits for, each held so that the wait never ends by itself: the child
# says "mining" once the run is known to wait (its descriptor is open, the bytes written are
# taken), and Ctrl-C must end the wait. A FIFO's writer says the run is gone when its reader
# closes; a descriptor left open says it is not.
WAITING = {
    "FIFO without a writer": """
data = os.path.realpath(sys.argv[1])
os.mkfifo(data)
say_when(lambda: links_to(data) == 1)
def finish():
    print("stopped" if links_to(data) == 0 else "still reading")
""",
    "FIFO whose writer holds it open silently": """
data = sys.argv[1]
os.mkfifo(data)
feeder = hold_fifo(data, b"")
""",
    "FIFO that trickles a line at a time": """
data = sys.argv[1]
os.mkfifo(data)
def feed():
    fd = os.open(data, os.O_WRONLY)
    try:
        for i in itertools.count():
            os.write(fd, b"hot,x%d\\n" % (i % 7) if i % 2 else b"base,y\\n")
            gone = select.poll()
            gone.register(fd, 0)
            # The next line once the run has taken this one; none after the run has gone.
            while unread(fd) and not gone.poll(10):
                pass
            if i == 3:
                print("mining", flush=True)
    except BrokenPipeError:
        pass
    os.close(fd)
feeder = threading.Thread(target=feed, daemon=True)
feeder.start()
""",
    "gzip FIFO that stops half-way": """
data = sys.argv[1]
os.mkfifo(data)
packed = gzip.compress(b"hot,x1,x2\\nbase,y\\n" * 200000)
feeder = hold_fifo(data, packed[: len(packed) // 2])
""",
    "standard input that is silent": """
read_end, write_end = os.pipe()
os.dup2(read_end, 0)
os.close(read_end)
stdin_pipe = os.readlink("/proc/self/fd/0")
held = links_to(stdin_pipe)  # both ends of the pipe
data = "-"
# The run reads standard input through a descriptor of its own.
say_when(lambda: links_to(stdin_pipe) == held + 1)
def finish():
    print("stopped" if links_to(stdin_pipe) == held else "still reading")
""",
    "class list FIFO without a writer": """
classes = os.path.realpath(sys.argv[1])
os.mkfifo(classes)
data = [["hot", "x"], ["base"]]
say_when(lambda: links_to(classes) == 1)
def finish():
    print("stopped" if links_to(classes) == 0 else "still reading")
""",
    "order lines whose writer holds the FIFO open": """
kwargs = {"item": "product", "transaction": "order"}
""" + ORDER_LINES_HELD,
    "sorted order lines whose writer holds the FIFO open": """
kwargs = {"item": "product", "transaction": "order", "sorted": True}
""" + ORDER_LINES_HELD,
    "socket's file object that goes silent": """
ours, theirs = socket.socketpair()
data = ours.makefile("rb")
def feed():
    theirs.sendall(b"hot,x1\\nbase,y\\n" * 100)
    wait_until(lambda: unread(ours.fileno()) == 0)
    print("mining", flush=True)
    theirs.recv(1)  # b"" once the child has closed its end
feeder = threading.Thread(target=feed, daemon=True)
feeder.start()
def finish():
    data.close()
    ours.close()
    feeder.join(60)
    print("still reading" if feeder.is_alive() else "stopped")
""",
    "generator that waits on a queue": """
waiting = queue.Queue()
def baskets():
    for i in range(5000):
        yield ["hot", "x%d" % (i % 50)] if i % 3 else ["base", "y%d" % (i % 7)]
    print("mining", flush=True)
    yield waiting.get()
data = baskets()
def finish():
    closed = inspect.getgeneratorstate(data) == inspect.GEN_CLOSED
    print("stopped" if closed else "still reading")
""",
}


def interrupt_child(tmp_path, script):
    """Runs script in a child, sends it SIGINT once it says "mining", and checks that mine()
    raised KeyboardInterrupt, that nothing of the run was left, and that the child went on. A
    child that hangs is killed after a minute, which fails the test."""
    child = subprocess.Popen([sys.executable, "-c", script, str(tmp_path / "fifo")],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    watchdog = threading.Timer(60, child.kill)
    watchdog.start()
    try:
        assert child.stdout.readline() == "mining\n", child.stderr.read()
        child.send_signal(signal.SIGINT)
        assert child.stdout.readline() == "KeyboardInterrupt\n", child.stderr.read()
        assert child.stdout.read() == "stopped\n2\n"
        assert child.wait(timeout=60) == 0
    finally:
        watchdog.cancel()
        child.kill()
        child.wait()


@pytest.mark.parametrize("kind", ENDLESS)
def test_ctrl_c_stops_the_run(tmp_path, kind):
    interrupt_child(tmp_path, CHILD_HEAD + ENDLESS[kind] + CHILD_TAIL)


@pytest.mark.parametrize("kind", WAITING)
def test_ctrl_c_ends_what_the_run_waits_for(tmp_path, kind):
    interrupt_child(tmp_path, CHILD_HEAD + WAITING[kind] + CHILD_TAIL)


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
