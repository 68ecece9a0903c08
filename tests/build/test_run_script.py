#!/usr/bin/env python3
"""tools/run.sh without a display stops at once, before installing or building.

usage: test_run_script.py RUN-SCRIPT
"""
import os
import stat
import subprocess
import sys
import tempfile


def stub(folder, name, log):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        # Every package counts as installed; each call is logged.
        f.write("#!/bin/sh\necho \"%s $*\" >> %s\necho 'install ok installed'\n" % (name, log))
    os.chmod(path, stat.S_IRWXU)


def main():
    script = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        bin_dir = os.path.join(tmp, "bin")
        os.mkdir(bin_dir)
        log = os.path.join(tmp, "calls.log")
        for name in ("cmake", "dpkg-query", "apt-get", "ninja"):
            stub(bin_dir, name, log)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env["PATH"] = bin_dir + os.pathsep + env.get("PATH", "/usr/bin:/bin")
        env["KR_BUILD_DIR"] = os.path.join(tmp, "build")
        run = subprocess.run(["bash", script], env=env, capture_output=True, text=True, timeout=60)
        calls = open(log).read() if os.path.exists(log) else ""
        failures = []
        if run.returncode == 0:
            failures.append("exit status 0 without a display")
        if "No display found" not in run.stderr:
            failures.append("no 'No display found' message: %r" % run.stderr)
        if calls:
            failures.append("installed or built before the display check:\n" + calls)
        for f in failures:
            print("FAIL:", f)
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
