"""Ending a process the tests started: asked politely first, killed if it does not go."""
import signal
import subprocess


def end_process(proc, timeout=5):
    """SIGTERM, then SIGKILL after `timeout` seconds; nothing when it has already ended."""
    if proc is None or proc.poll() is not None:
        return
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
