#!/usr/bin/env python3
"""Times the phases of the test command (or any script that marks its steps
with "==> " lines): wall seconds and CPU seconds (user+sys of the processes
the step ran) per step, then the slowest tests of each ctest run.

  python3 bench/testcommand/phasetimes.py [-o LOG] [-- COMMAND...]

COMMAND defaults to `bash scripts/test.sh`. For a cold measurement run it in a
fresh clone with CCACHE_DIR set to an empty folder. The CPU figure of a step is
read from the command's reaped children, so it is exact for steps that end all
their processes, and the machine's other load does not enter it."""
import os, re, resource, subprocess, sys, time

args = sys.argv[1:]
log_path = None
if args[:1] == ["-o"]:
    log_path, args = args[1], args[2:]
if args[:1] == ["--"]:
    args = args[1:]
cmd = args or ["bash", "scripts/test.sh"]
tick = os.sysconf("SC_CLK_TCK")
ansi = re.compile(r"\x1b\[[0-9;]*m")


def reaped_cpu(pid):
    # cutime + cstime of the command: CPU of every finished child.
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[13]) + int(fields[14])) / tick


log = open(log_path, "w") if log_path else None
start = time.monotonic()
proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
steps, tests = [], []
step_name, step_wall, step_cpu = "start", start, 0.0
run = 0
for line in proc.stdout:
    sys.stdout.write(line)
    if log:
        log.write(line)
    plain = ansi.sub("", line).rstrip("\n")
    if plain.startswith("==> "):
        now = time.monotonic()
        try:
            cpu = reaped_cpu(proc.pid)
        except OSError:
            cpu = step_cpu
        steps.append((step_name, now - step_wall, cpu - step_cpu))
        step_name, step_wall, step_cpu = plain[4:], now, cpu
        if "running the tests" in plain:
            run += 1
    m = re.search(r"Test\s+#\d+: (\S+) \.+.*?([\d.]+) sec", plain)
    if m:
        tests.append((run, m.group(1), float(m.group(2))))
rc = proc.wait()
end = time.monotonic()
total_cpu = resource.getrusage(resource.RUSAGE_CHILDREN)
total_cpu = total_cpu.ru_utime + total_cpu.ru_stime
steps.append((step_name, end - step_wall, total_cpu - step_cpu))

out = ["", f"exit {rc}; wall {end - start:.0f} s, CPU {total_cpu:.0f} s", f"{'wall s':>7} {'CPU s':>7}  step"]
for name, wall, cpu in steps:
    out.append(f"{wall:7.0f} {cpu:7.0f}  {name}")
for r in sorted({r for r, _, _ in tests}):
    ran = sorted((t for t in tests if t[0] == r), key=lambda t: -t[2])
    out.append(f"ctest run {r}: {len(ran)} tests, {sum(t[2] for t in ran):.0f} s in all; slowest:")
    out += [f"  {s:7.1f}  {n}" for _, n, s in ran[:10]]
print("\n".join(out))
if log:
    log.write("\n".join(out) + "\n")
sys.exit(rc)
