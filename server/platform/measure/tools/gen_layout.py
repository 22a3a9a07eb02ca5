#!/usr/bin/env python3
"""Writes meas_layout.h, meas_fields.cpp and layouts/*.md from the field
tables below (the one source of the counter-record layouts).

Run from this folder's parent: python3 tools/gen_layout.py [OUT]
(OUT: the folder to write into, default this area's own; the layout ctest
writes into a temporary folder and compares.)
Kinds: C counter (differenced over a window), G gauge (a level, copied),
I identity (copied), T text bytes (copied), H head (times).
Sources: R real, A the same quantity measured a little differently on Linux,
S simulated."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
AREA = os.path.dirname(HERE)
OUT = sys.argv[1] if len(sys.argv) > 1 else AREA
os.makedirs(os.path.join(OUT, 'layouts'), exist_ok=True)

ENT = []  # (key, type, table index, length, title, fields)


def head(t):
    return [
        (0, 2, 'I', 'R', 'RECORD_TYPE', 'Measure table index of the record', 'the entity type'),
        (2, 8, 'H', 'R', 'FROM_TIME', 'start of the counting period, Julian us (GMT)', 'node clock'),
        (10, 8, 'H', 'R', 'TO_TIME', 'end of the counting period, Julian us (GMT)', 'node clock'),
        (18, 8, 'H', 'R', 'DELTA_TIME', 'to-time minus from-time, us', 'node clock (sim); real elapsed time (real backend)'),
        (26, 8, 'H', 'R', 'START_TIME', 'when the measurement started, Julian us', 'node clock'),
        (34, 2, 'I', 'R', 'SERIES', 'record series character (high byte), "N" here', 'constant'),
        (36, 8, 'H', 'R', 'FIRST_TIME', 'when the entity was first recorded, Julian us', 'node clock'),
    ]


def ent(key, typ, idx, length, title, fields):
    ENT.append((key, typ, idx, length, title, head(typ) + fields))


def rng(start, step, n, width, kind, src, name, desc, lx):
    return [(start + step * i, width, kind, src, f'{name}_{i}', f'{desc} ({i})', lx) for i in range(n)]


# ---- CPU (1)
cpu = [
    (44, 2, 'I', 'R', 'CPU', 'CPU number', 'logical CPU (cores k, k+16, ...)'),
    (54, 8, 'C', 'R', 'BUSY_TIME', 'CPU busy time, us', '/proc/stat cpuN user+nice+system+irq+softirq+steal, ticks x 10^6 / CLK_TCK'),
    (62, 8, 'C', 'R', 'QUEUE_TIME', 'ready-queue time integral, us', '/proc/schedstat cpuN field 8 (run delay ns / 1000)'),
    (72, 8, 'C', 'A', 'QUEUE_TIME2', 'second queue time integral, us', '/proc/pressure/cpu some total (system-wide, on CPU 0)'),
    (82, 4, 'C', 'R', 'DISPATCHES', 'dispatches', '/proc/schedstat cpuN field 9 (timeslices)'),
    (90, 8, 'C', 'R', 'INTERRUPT_TIME', 'interrupt time, us', '/proc/stat cpuN irq+softirq'),
    (98, 8, 'C', 'A', 'IDLE_ADJUST', 'time taken off the idle time, us', '/proc/stat cpuN iowait'),
    (106, 8, 'C', 'A', 'PCT_TIME', 'time shown as a percentage, us', '/proc/stat cpuN steal'),
    (114, 4, 'C', 'A', 'DISK_IOS', 'disk I/Os', '/proc/diskstats reads+writes completed (system-wide, on CPU 0)'),
    (118, 4, 'C', 'S', 'CACHE_HITS', 'cache hits', 'simulated'),
    (156, 4, 'C', 'S', 'COMPILER_TRAPS', 'compiler traps', 'simulated'),
    (194, 4, 'G', 'S', 'GAUGE_194', 'a gauge passed through', 'simulated'),
    (258, 4, 'G', 'A', 'FREE_CIDS', 'free process control blocks', 'pid_max minus the tasks (/proc/sys/kernel/pid_max, /proc/loadavg), shared among the CPUs, the remainder on CPU 0'),
    (276, 4, 'G', 'S', 'UNSPONSORED_PAGES', 'unsponsored memory pages', 'simulated'),
]
for i in range(16):
    b = 300 + 24 * i
    cpu += [(b, 4, 'C', 'S', f'GROUP_{i}_COUNT_A', f'message group {i}, first count', 'simulated'),
            (b + 4, 4, 'C', 'S', f'GROUP_{i}_COUNT_B', f'message group {i}, second count', 'simulated'),
            (b + 8, 8, 'C', 'S', f'GROUP_{i}_TIME_A', f'message group {i}, first time', 'simulated'),
            (b + 16, 8, 'C', 'S', f'GROUP_{i}_TIME_B', f'message group {i}, second time', 'simulated')]
for i, n in enumerate(['RL_PREPUSH', 'RL_MESSAGES', 'RL_LARGE', 'RL_CACHE_ALL', 'RL_CACHE_CONTROL', 'RL_CACHE_NONE', 'RL_REPLY_CONTROL']):
    cpu.append((684 + 8 * i, 8, 'C', 'S', n, 'ReadLink counter ' + n[3:].lower().replace('_', ' '), 'simulated'))
ent('CPU', 1, 1, 740, 'CPU', cpu)

# ---- PROCESS (2)
pnames = {
    48: ('PROCESS_NAME', 'process name (8)'), 56: ('PROGRAM_FILE', 'program file, 24-byte internal name'),
    80: ('INITIAL_PRIORITY', 'initial priority'), 82: ('CPU_BUSY_TIME', 'CPU busy time, us'), 90: ('READY_TIME', 'ready time, us'),
    98: ('MEMQ_TIME', 'memory queue time, us'), 106: ('DISPATCHES', 'dispatches'), 110: ('PAGE_FAULTS', 'page faults'),
    114: ('PRESENT_PAGES_QTIME', 'present pages queue time'), 122: ('PRESENT_PAGES_MAX', 'present pages maximum'),
    124: ('EXTSEG_QTIME', 'extended segments queue time'), 132: ('EXTSEG_MAX', 'extended segments maximum'),
    134: ('VSEM_WAITS', 'semaphore waits'), 138: ('RECEIVE_QTIME', '$RECEIVE queue time'), 146: ('RECEIVE_QMAX', '$RECEIVE queue length maximum'),
    148: ('MESSAGES_SENT', 'messages sent'), 152: ('BYTES_SENT_SHORT', 'bytes sent (short form)'), 156: ('BYTES_RETURNED_SHORT', 'bytes returned (short form)'),
    160: ('MESSAGES_RECEIVED', 'messages received'), 164: ('BYTES_RECEIVED_SHORT', 'bytes received (short form)'), 168: ('REPLY_BYTES_SHORT', 'reply bytes (short form)'),
    172: ('MQC_ALLOCATED', 'message control blocks allocated'), 176: ('MQC_FAILED', 'message control block allocations failed'),
    180: ('MQC_INUSE_TIME', 'message control blocks in use, time integral'), 188: ('MQC_INUSE_MAX', 'message control blocks in use, maximum'),
    190: ('CHECKPOINTS', 'checkpoints'), 194: ('GROUP_ID', 'user id: group'), 196: ('USER_ID', 'user id: user'),
    198: ('ACCEL_BUSY_TIME', 'accelerated busy time'), 206: ('TNS_BUSY_TIME', 'TNS busy time'), 214: ('COMPAT_TRAPS', 'compatibility traps'),
    218: ('ACCEL_FLAG', 'accelerated program flag'), 220: ('ANCESTOR_CPU', 'ancestor CPU (-1 none)'), 222: ('ANCESTOR_PIN', 'ancestor PIN'),
    224: ('ANCESTOR_NAME', 'ancestor process name'), 232: ('ANCESTOR_NAME2', 'second name of the ancestor'),
    240: ('NATIVE_BUSY_TIME', 'native busy time'), 248: ('NATIVE_FLAG', 'native program flag'), 250: ('HOMETERM_NODE', 'name that goes with the home terminal'),
    258: ('HOMETERM', 'home terminal, 24-byte internal name'), 282: ('PAGE_SIZE', 'page size in bytes'), 284: ('SEGMENT_ALLOCS', 'segment allocation calls'),
    288: ('COUNTER_288', 'counter passed through'), 296: ('CURRENT_PAGES', 'current pages'), 298: ('COUNTER_298', 'counter passed through'),
    306: ('GAUGE_306', 'value passed through'), 308: ('COUNTER_308', 'counter passed through'), 316: ('GAUGE_316', 'value passed through'),
    318: ('FILE_OPENS', 'file open calls'), 322: ('FILE_INFOS', 'file information calls'), 326: ('TX_BEGUN', 'transactions begun'), 330: ('TX_ABORTED', 'transactions aborted'),
    334: ('DEVICE_NAME', 'device name'), 342: ('BYTES_SENT', 'bytes sent (long form)'), 350: ('BYTES_RETURNED', 'bytes returned (long form)'),
    358: ('BYTES_RECEIVED', 'bytes received (long form)'), 366: ('REPLY_BYTES', 'reply bytes (long form)'),
    374: ('GAUGE_374', 'value passed through'), 378: ('GAUGE_378', 'value passed through'), 382: ('ABSSEG_QTIME', 'absolute segments queue time'),
    390: ('ABSSEG_MAX', 'absolute segments maximum'), 392: ('GAUGE_392', 'value passed through'), 396: ('GAUGE_396', 'value passed through'),
    400: ('MSGSENT_QTIME', 'messages-sent queue time'), 408: ('MSGSENT_QMAX', 'messages-sent queue maximum'),
    410: ('CTL_BYTES_SENT', 'control bytes sent'), 418: ('CTL_BYTES_RETURNED', 'control bytes returned'), 426: ('CTL_BYTES_RECEIVED', 'control bytes received'), 434: ('CTL_BYTES_REPLIED', 'control bytes replied'),
    442: ('OSS_PID', 'OSS process id (0 none)'), 446: ('EXTRA_446', 'identification bytes passed through (30)'),
    500: ('OSS_TTY_READS', 'OSS terminal reads'), 504: ('OSS_TTY_WRITES', 'OSS terminal writes'), 508: ('OSS_TTY_BYTES_READ', 'OSS terminal bytes read'),
    516: ('OSS_TTY_BYTES_WRITTEN', 'OSS terminal bytes written'), 524: ('OSS_TTY_WAIT', 'OSS terminal wait time'), 532: ('OSS_NULL_OPS', 'OSS null operations'),
    540: ('OSS_NS_CALLS', 'OSS name server calls'), 544: ('OSS_NS_REQUESTS', 'OSS name server requests'), 548: ('OSS_NS_BYTES', 'OSS name server message bytes'),
    556: ('OSS_NS_WAIT', 'OSS name server wait time'), 564: ('OSS_NS_REDIRECTS', 'OSS name server redirections'), 568: ('LAUNCHES', 'launches'),
    572: ('LAUNCH_WAIT', 'launch wait time'), 580: ('OPEN_CLOSE_WAIT', 'open and close wait time'),
}
preal = {
    48: ('R', 'the registered process name, blank when unnamed'), 56: ('R', 'the registered program file, else /proc/PID/exe mapped to a node volume file, else blank'),
    250: ('R', "this node's name, with a home terminal"), 258: ('R', 'the registered home terminal, else tty_nr of /proc/PID/stat as $TTY.#PTSn / $TTY.#TTYn (the process information rule), else blank'),
    80: ('A', '/proc/PID/stat nice: 150 - 5 x nice (real-time: 200 + its priority)'), 82: ('R', '/proc/PID/stat utime+stime, ticks x 10^6 / CLK_TCK'),
    90: ('R', '/proc/PID/schedstat field 2 (ns / 1000)'), 98: ('A', '/proc/PID/stat field 42 delayacct_blkio_ticks'),
    106: ('R', '/proc/PID/schedstat field 3 (timeslices), else status voluntary+nonvoluntary_ctxt_switches'),
    110: ('R', '/proc/PID/stat minflt+majflt'), 194: ('R', 'node users (real uid of /proc/PID/status)'), 196: ('R', 'node users (real uid)'),
    220: ('R', 'parent process (ppid) through the identity rule'), 222: ('R', 'parent process (ppid) through the identity rule'),
    240: ('R', 'equal to CPU busy time'), 248: ('R', '-1 (native code)'), 282: ('R', 'sysconf(_SC_PAGESIZE)'), 296: ('R', '/proc/PID/statm resident pages'),
    442: ('R', 'the pid'),
}
p64 = [82, 90, 98, 114, 124, 138, 180, 198, 206, 240, 288, 298, 308, 342, 350, 358, 366, 382, 400, 410, 418, 426, 434, 508, 516, 524, 532, 548, 556, 572, 580]
p32 = [106, 110, 134, 148, 152, 156, 160, 164, 168, 172, 176, 190, 214, 284, 318, 322, 326, 330, 500, 504, 540, 544, 564, 568]
pcopy = [(44, 2), (46, 2), (48, 8), (56, 24), (80, 2), (122, 2), (132, 2), (146, 2), (188, 2), (194, 2), (196, 2), (218, 2), (220, 2), (222, 2), (224, 8), (232, 8), (248, 2), (250, 8), (258, 24), (282, 2), (296, 2), (306, 2), (316, 2), (334, 8), (374, 4), (378, 4), (390, 2), (392, 4), (396, 4), (408, 2), (442, 4), (446, 30)]
proc = []
for off, w in pcopy:
    if off == 44:
        proc.append((44, 2, 'I', 'R', 'CPU', 'CPU of the process', 'the identity rule (CPU, PIN) of the pid'))
        continue
    if off == 46:
        proc.append((46, 2, 'I', 'R', 'PIN', 'PIN of the process', 'the identity rule (CPU, PIN) of the pid'))
        continue
    n, d = pnames[off]
    k = 'T' if w in (8, 24, 30) else ('I' if off in (194, 196, 220, 222, 442, 218, 248) else 'G')
    s, lx = preal.get(off, ('S', 'simulated'))
    proc.append((off, w, k, s, n, d, lx))
for off in p64 + p32:
    n, d = pnames[off]
    s, lx = preal.get(off, ('S', 'simulated'))
    proc.append((off, 8 if off in p64 else 4, 'C', s, n, d, lx))
proc.sort()
# Messages and bytes stay simulated: system calls are not messages.
ent('PROCESS', 2, 2, 588, 'PROCESS', proc)

# ---- PROCESS companion (15)
comp = [
    (44, 2, 'I', 'R', 'CPU', 'CPU of the process', 'as the PROCESS record'), (46, 2, 'I', 'R', 'PIN', 'PIN of the process', 'as the PROCESS record'),
    (48, 8, 'T', 'R', 'PROCESS_NAME', 'process name', 'as the PROCESS record'), (56, 24, 'T', 'R', 'PROGRAM_FILE', 'program file', 'as the PROCESS record'),
    (80, 2, 'G', 'S', 'GAUGE_80', 'value passed through', 'simulated'), (82, 2, 'G', 'S', 'GAUGE_82', 'value passed through', 'simulated'),
    (84, 2, 'C', 'S', 'OBJ_RECOMPILES', 'SQL object recompilations', 'simulated'), (86, 8, 'C', 'S', 'OBJ_RECOMPILE_TIME', 'SQL object recompilation time', 'simulated'),
    (94, 2, 'C', 'S', 'STMT_RECOMPILES', 'SQL statement recompilations', 'simulated'), (96, 8, 'C', 'S', 'STMT_RECOMPILE_TIME', 'SQL statement recompilation time', 'simulated'),
    (104, 2, 'C', 'S', 'EXEC_CREATES', 'SQL executor process creations', 'simulated'), (106, 8, 'C', 'S', 'EXEC_CREATE_TIME', 'SQL executor process creation time', 'simulated'),
    (114, 2, 'C', 'S', 'SQL_OPENS', 'SQL opens', 'simulated'), (116, 8, 'C', 'S', 'SQL_OPEN_TIME', 'SQL open time', 'simulated'),
    (124, 2, 'G', 'S', 'GAUGE_124', 'value passed through', 'simulated'), (126, 2, 'G', 'S', 'GAUGE_126', 'value passed through', 'simulated'),
    (128, 2, 'G', 'S', 'GAUGE_128', 'value passed through', 'simulated'), (130, 8, 'G', 'S', 'GAUGE_130', 'value passed through', 'simulated'),
    (138, 8, 'G', 'S', 'GAUGE_138', 'value passed through', 'simulated'), (146, 8, 'G', 'S', 'GAUGE_146', 'value passed through', 'simulated'),
    (154, 4, 'G', 'S', 'GAUGE_154', 'value passed through', 'simulated'), (158, 30, 'T', 'S', 'EXTRA_158', 'bytes passed through (30)', 'simulated'),
]
ent('SQLPROC', 15, 15, 212, 'SQL process (process companion)', comp)

# ---- PROCESSH (3; also 102-105)
ph = [
    (44, 2, 'I', 'R', 'CPU', 'CPU of the process', 'as the PROCESS record'), (46, 2, 'I', 'R', 'PIN', 'PIN of the process', 'as the PROCESS record'),
    (48, 8, 'T', 'R', 'PROCESS_NAME', 'process name', 'as the PROCESS record'),
    (56, 24, 'T', 'A', 'CODE_FILE', 'code file of the range', 'the program file (as the PROCESS record) for user code; blank for the system\'s'),
    (82, 4, 'C', 'A', 'WINDOW_SAMPLES', 'sample total of the window', 'clock ticks of the host since its start (CLOCK_BOOTTIME / CLK_TCK): one sample a tick'),
    (86, 2, 'I', 'A', 'CODE_RANGE', 'code-range word (top three bits: class)', 'the range of the measurement\'s configuration that the record counts: its user-code range, or its first system-library range'),
    (92, 32, 'T', 'A', 'PROCEDURE_NAME', 'procedure name', 'Linux keeps no procedure of a tick: the program\'s file part for user code, "LINUX-KERNEL" for system code'),
    (124, 4, 'C', 'A', 'SAMPLES', 'samples of the procedure', 'the ticks the kernel counted the process in user mode (utime) or in system mode (stime), /proc/PID/stat'),
]
ent('PROCESSH', 3, 3, 128, 'PROCESSH (code-range samples)', ph)

# ---- FILE (5)
fs = [
    (44, 2, 'I', 'R', 'OPENER_CPU', 'opener CPU', 'the identity rule of the opener pid'), (46, 2, 'I', 'R', 'OPENER_PIN', 'opener PIN', 'the identity rule of the opener pid'),
    (48, 2, 'I', 'R', 'FILE_NUMBER', "opener's file number (0: $RECEIVE)", 'the fd number'),
    (50, 24, 'T', 'R', 'FILE_NAME', 'file name, 24-byte internal name', 'readlink /proc/PID/fd/N mapped to a node volume file; other files keep the blank name'),
    (74, 8, 'T', 'R', 'FILE_NODE', 'name that goes with the file name', 'this node\'s name'),
    (82, 2, 'G', 'R', 'FILE_TYPE', 'file type', '0 (unstructured) for regular files, 3 for key-sequenced node files'),
    (84, 2, 'G', 'R', 'DEVICE_TYPE', 'device type', 'st_mode: 3 disk, 6 terminal, 48 socket, 0 other'),
    (86, 8, 'C', 'S', 'BUSY_TIME', 'file busy time, us', 'simulated'),
]
for off, n, d in [(94, 'READS', 'reads'), (98, 'WRITES', 'writes'), (102, 'UPDATES', 'updates or replies'), (106, 'DELETES', 'deletes or write-reads'),
                  (110, 'INFO_CALLS', 'information calls'), (114, 'RECORDS_USED', 'records used'), (118, 'RECORDS_ACCESSED', 'records accessed'),
                  (122, 'DISK_READS', 'physical disk reads'), (126, 'MESSAGES', 'messages'), (130, 'MESSAGE_BYTES_SHORT', 'message bytes (short form)'),
                  (134, 'LOCK_WAITS', 'lock waits'), (138, 'TIMEOUTS', 'timeouts or cancels'), (142, 'ESCALATIONS', 'escalations')]:
    fs.append((off, 4, 'C', 'S', n, d, 'simulated'))
fs += [
    (146, 8, 'T', 'R', 'OPENER_NAME', 'opener process name (blank: unnamed)', 'the registered process name'),
    (154, 24, 'T', 'R', 'OPENER_PROGRAM', 'opener program file, 24-byte internal name', 'as the PROCESS record'),
    (178, 8, 'T', 'S', 'DEVICE_NAME', 'device name', 'simulated'), (186, 8, 'T', 'S', 'OPENER_DEVICE', 'opener device name', 'simulated'),
    (194, 8, 'C', 'S', 'MESSAGE_BYTES', 'message bytes (long form)', 'simulated'),
    (202, 4, 'C', 'S', 'BULK_READS', 'direct bulk I/O reads', 'simulated'), (206, 4, 'C', 'S', 'BULK_WRITES', 'direct bulk I/O writes', 'simulated'),
    (210, 8, 'C', 'S', 'BULK_BYTES_READ', 'direct bulk I/O bytes read', 'simulated'), (218, 8, 'C', 'S', 'BULK_BYTES_WRITTEN', 'direct bulk I/O bytes written', 'simulated'),
    (256, 4, 'I', 'R', 'OSS_PID', 'OSS process id of the opener (0 none)', 'the pid'),
    (290, 2, 'G', 'R', 'OPEN_TYPE', 'file open type', 'the kind of file: 0 or 3 a node file, 513 another regular file, 257/258 named/unnamed pipe, 1041/1042 AF_UNIX stream/datagram, 1057/1058 TCP/UDP (/proc/net), 8 other'),
    (292, 2, 'G', 'R', 'TCP_FAMILY', 'TCP/IP family', 'socket inode in /proc/net/tcp, tcp6 (2 or 10), else 0'),
    (294, 2, 'G', 'R', 'TCP_PORT', 'TCP/IP port', '/proc/net/tcp* local port'),
    (296, 16, 'T', 'R', 'TCP_ADDRESS', 'TCP/IP address text (blank: no socket)', '/proc/net/tcp* local address'),
    (312, 8, 'C', 'A', 'BYTES_READ', 'bytes read', '/proc/PID/fdinfo/N pos of a regular file opened for reading or read-write (the position moved)'),
    (320, 8, 'C', 'A', 'BYTES_WRITTEN', 'bytes written', '/proc/PID/fdinfo/N pos of a regular file opened write-only (the position moved)'),
    (328, 8, 'C', 'S', 'OSS_CACHE_READS', 'OSS cache reads', 'simulated'), (336, 8, 'C', 'S', 'OSS_CACHE_WRITES', 'OSS cache writes', 'simulated'),
    (344, 8, 'C', 'S', 'OSS_CACHE_BYTES_READ', 'OSS cache bytes read', 'simulated'), (352, 8, 'C', 'S', 'OSS_CACHE_BYTES_WRITTEN', 'OSS cache bytes written', 'simulated'),
    (360, 4, 'C', 'S', 'OSS_BLOCK_READS', 'OSS block reads', 'simulated'), (364, 8, 'C', 'S', 'OSS_BLOCK_BYTES_READ', 'OSS block bytes read', 'simulated'),
    (372, 4, 'C', 'S', 'OSS_FLOW_CONTROLS', 'OSS flow controls', 'simulated'), (376, 4, 'C', 'S', 'OTHER_CALLS', 'other calls', 'simulated'),
]
ent('FILE', 5, 5, 380, 'FILE (one open of a file)', fs)

# ---- DISK_OPEN (6)
# The host's records (the real backend): one per opener of a node file that
# a process of the host holds open, with what Linux has of it; the
# disk-process counters have no counterpart: a rate-file line whose file
# name pattern matches the file gives them (and a control block number),
# else the row leaves them blank (OCB -1 says so). Files the rate file names
# have its simulated records.
NO_DP = 'simulated (rate file; on the host\'s records from a line whose file-name pattern matches the file, else none: shown blank)'
do = [
    (44, 2, 'I', 'R', 'CPU', 'CPU where the figures were measured', '-1 on the host\'s records (no disk process) unless a file-name pattern line gives it'),
    (46, 2, 'I', 'R', 'OPENER_CPU', 'opener CPU', 'the identity rule of the opener pid'),
    (48, 2, 'I', 'R', 'OPENER_PIN', 'opener PIN', 'the identity rule of the opener pid'),
    (50, 2, 'I', 'R', 'OCB', 'open control block number (-1: none, no disk-process counters)', '-1 on the host\'s records; a number fixed by the file and opener where a file-name pattern line gives the counters'),
    (52, 8, 'T', 'R', 'OPENER_NAME', 'opener process name', 'the registered process name (blank: unnamed)'),
    (60, 24, 'T', 'R', 'FILE_NAME', 'file name, 24-byte internal name', 'readlink /proc/PID/fd/N of a node volume file'),
    (84, 2, 'G', 'R', 'FILE_TYPE', 'file type', '0 (unstructured), 3 for key-sequenced node files'),
]
for off, n, d in [(86, 'DRIVER_INPUTS', 'driver input calls'), (90, 'DRIVER_OUTPUTS', 'driver output calls'), (94, 'CACHE_READ_HITS', 'cache read hits'),
                  (98, 'CACHE_WRITE_HITS', 'cache write hits'), (102, 'BLOCK_SPLITS', 'block splits'), (106, 'REQUESTS_BLOCKED', 'requests blocked')]:
    do.append((off, 4, 'C', 'S', n, d, NO_DP))
do += [
    (110, 2, 'G', 'S', 'COUNTER_TYPE', 'record type of the disk-open counters', NO_DP),
    (112, 4, 'C', 'S', 'REQUESTS', 'requests', NO_DP), (116, 8, 'C', 'S', 'LOCK_WAIT_TIME', 'lock wait time, us', NO_DP),
    (124, 8, 'G', 'S', 'LOCK_WAIT_MAX', 'longest lock wait, us', NO_DP),
    (132, 4, 'C', 'S', 'LOCK_TIMEOUTS', 'lock timeouts', NO_DP), (136, 4, 'C', 'S', 'LOCK_BOUNCES', 'lock bounces', NO_DP),
    (140, 4, 'C', 'S', 'CACHE_WRITE_CLEANS', 'cache write cleans', NO_DP),
    (144, 8, 'T', 'S', 'DEVICE_NAME', 'physical device name', NO_DP), (152, 8, 'T', 'S', 'STORAGE_POOL', 'storage pool', NO_DP),
    (160, 4, 'C', 'S', 'BULK_READS', 'direct bulk I/O reads', NO_DP), (164, 4, 'C', 'S', 'BULK_WRITES', 'direct bulk I/O writes', NO_DP),
    (168, 8, 'C', 'S', 'SQL_OP_TIME', 'SQL operation time, us', NO_DP),
]
ent('DISK_OPEN', 6, 6, 206, 'DISK_OPEN (one opener of a disk file, counted by the disk process)', do)

# ---- DISK (7)
dk = [
    (44, 2, 'I', 'R', 'CPU', 'CPU of the disk process', 'CPU 0'), (46, 2, 'I', 'R', 'PIN', 'PIN of the disk process', '0'),
    (48, 8, 'T', 'R', 'VOLUME', 'volume name, blank-padded', 'the node volume on that device, else "$" + the device name in upper case (8)'),
    (56, 2, 'G', 'R', 'LDEV', 'logical device number', 'the device minor number'), (58, 2, 'G', 'R', 'CONTROLLER', 'controller number', 'the device major number'),
    (60, 2, 'G', 'R', 'UNIT', 'unit number', '0'), (62, 2, 'G', 'R', 'DEVICE_TYPE', 'device type', '3 (disk)'),
    (64, 2, 'G', 'R', 'DEVICE_SUBTYPE', 'device subtype', '/sys/block/X/queue/rotational (1: 0, 0: 1)'), (66, 2, 'G', 'R', 'DP_TYPE', 'disk process type', '0'),
    (68, 8, 'C', 'R', 'REQUEST_QTIME', 'request queue time, us', '/proc/diskstats weighted ms doing I/O x 1000'),
    (76, 2, 'G', 'A', 'REQUEST_QMAX', 'request queue length maximum', '/proc/diskstats I/Os in progress, the highest seen at the samples (not between them)'),
    (78, 4, 'C', 'R', 'REQUESTS', 'requests', '/proc/diskstats reads+writes completed'),
    (82, 8, 'C', 'A', 'READ_BUSY', 'read busy time, us', '/proc/diskstats ms reading x 1000'),
    (90, 8, 'C', 'A', 'WRITE_BUSY', 'write busy time, us', '/proc/diskstats ms writing x 1000'),
    (106, 4, 'C', 'R', 'PHYS_READS', 'physical reads', '/proc/diskstats reads completed'),
    (110, 4, 'C', 'R', 'PHYS_WRITES', 'physical writes', '/proc/diskstats writes completed'),
    (126, 4, 'C', 'S', 'SWAPS', 'swaps', 'simulated'),
]
for i in range(4):
    b = 150 + 28 * i
    dk += [(b, 4, 'C', 'S', f'CACHE_HITS_{i}', f'cache hits, block size {512 << i}', 'simulated'),
           (b + 4, 4, 'C', 'S', f'CACHE_MISSES_{i}', f'cache misses, block size {512 << i}', 'simulated'),
           (b + 8, 4, 'C', 'S', f'CACHE_FAULTS_{i}', f'cache faults, block size {512 << i}', 'simulated'),
           (b + 12, 4, 'C', 'S', f'AUDIT_FORCES_{i}', f'audit forces, block size {512 << i}', 'simulated'),
           (b + 16, 2, 'G', 'S', f'CACHE_BLOCKS_SHORT_{i}', f'cache blocks allocated, block size {512 << i}', 'simulated'),
           (b + 18, 8, 'C', 'S', f'DIRTY_TIME_{i}', f'dirty-block time integral, block size {512 << i}', 'simulated')]
dk += [
    (262, 4, 'C', 'S', 'CONTROL_POINTS', 'control points', 'simulated'), (266, 4, 'C', 'S', 'CONTROL_WRITES', 'control writes', 'simulated'),
    (270, 4, 'C', 'S', 'FREESPACE_IOS', 'free-space I/Os', 'simulated'), (274, 4, 'C', 'S', 'REQUESTS_BLOCKED', 'requests blocked', 'simulated'),
    (278, 2, 'G', 'R', 'ACCESS_PATH', 'current access path (0 path X)', '0'),
    (280, 8, 'G', 'R', 'CAPACITY', 'capacity in bytes', '/sys/block/X/size x 512'),
    (288, 8, 'G', 'R', 'SPACE_288', 'a second space counter', 'statvfs f_blocks x f_frsize of the mounted file system, else 0'),
    (296, 8, 'G', 'R', 'FREE_BYTES', 'free bytes', 'statvfs f_bavail x f_frsize, else 0'),
    (304, 4, 'G', 'R', 'SPACE_304', 'a space counter', 'statvfs f_files, else 0'),
    (308, 4, 'G', 'R', 'FREE_ENTRIES', 'free entries', 'statvfs f_favail, else 0'),
]
for i in range(4):
    b = 312 + 16 * i
    dk += [(b, 4, 'C', 'S', f'WRITES_DIRTY_{i}', f'cache writes to dirty blocks, block size {512 << i}', 'simulated'),
           (b + 4, 4, 'C', 'S', f'WRITES_CLEAN_{i}', f'cache writes to clean blocks, block size {512 << i}', 'simulated'),
           (b + 8, 4, 'C', 'S', f'WRITES_MISSED_{i}', f'cache writes missing the cache, block size {512 << i}', 'simulated'),
           (b + 12, 4, 'C', 'S', f'BLOCK_SPLITS_{i}', f'block splits, block size {512 << i}', 'simulated')]
dk += [
    (376, 8, 'C', 'S', 'VSEM_QTIME', 'volume semaphore queue time', 'simulated'), (384, 2, 'G', 'S', 'VSEM_QMAX', 'volume semaphore queue maximum', 'simulated'),
    (386, 8, 'T', 'S', 'STORAGE_POOL', 'storage pool name', 'simulated'),
    (394, 64, 'T', 'R', 'LOGICAL_CONFIG', 'logical configuration name', '/sys/block/X/device/model, else simulated (blank)'),
    (458, 64, 'T', 'S', 'LOGICAL_ADAPTER', 'logical adapter name', 'simulated'), (522, 64, 'T', 'S', 'LOGICAL_SAC', 'logical SAC name', 'simulated'),
    (586, 4, 'G', 'S', 'SN_GROUP', 'ServerNet group', 'simulated'), (590, 4, 'G', 'S', 'SN_MODULE', 'ServerNet module', 'simulated'), (594, 4, 'G', 'S', 'SN_SLOT', 'ServerNet slot', 'simulated'),
    (598, 8, 'C', 'A', 'READQ_BUSY', 'read queue busy time, us', '/proc/diskstats ms reading x 1000'),
    (606, 8, 'C', 'A', 'READQ_TIME', 'read queue time, us', '/proc/diskstats ms reading x 1000'),
    (614, 2, 'G', 'S', 'READQ_MAX', 'read queue length maximum', 'simulated'),
    (616, 8, 'C', 'A', 'WRITEQ_BUSY', 'write queue busy time, us', '/proc/diskstats ms writing x 1000'),
    (624, 8, 'C', 'A', 'WRITEQ_TIME', 'write queue time, us', '/proc/diskstats ms writing x 1000'),
    (632, 2, 'G', 'S', 'WRITEQ_MAX', 'write queue length maximum', 'simulated'),
    (634, 8, 'C', 'R', 'DISK_BUSY', 'disk busy time, us', '/proc/diskstats io_ticks ms x 1000'),
    (642, 8, 'C', 'R', 'BYTES_READ', 'bytes read', '/proc/diskstats sectors read x 512'),
    (650, 8, 'C', 'R', 'BYTES_WRITTEN', 'bytes written', '/proc/diskstats sectors written x 512'),
    (658, 8, 'G', 'S', 'SCSI_PORT', 'SCSI port id', 'simulated'),
    (666, 4, 'C', 'S', 'BULK_READS', 'direct bulk I/O reads', 'simulated'), (670, 4, 'C', 'S', 'BULK_WRITES', 'direct bulk I/O writes', 'simulated'),
]
for i in range(4):
    dk += [(674 + 12 * i, 4, 'G', 'S', f'CACHE_ALLOC_{i}', f'cache blocks allocated, block size {512 << i}', 'simulated'),
           (682 + 12 * i, 4, 'G', 'S', f'CACHE_INUSE_{i}', f'cache blocks in use, block size {512 << i}', 'simulated')]
dk += [
    (722, 4, 'C', 'S', 'DEFERRALS', 'deferral requests', 'simulated'), (726, 8, 'C', 'S', 'DEFERRAL_QTIME', 'deferral request queue time', 'simulated'),
    (734, 2, 'G', 'S', 'DEFERRAL_QMAX', 'deferral request queue maximum', 'simulated'), (736, 8, 'C', 'S', 'DEFERRED_QTIME', 'deferred queue time', 'simulated'),
    (744, 2, 'G', 'S', 'DEFERRED_QMAX', 'deferred queue length maximum', 'simulated'),
]
ent('DISK', 7, 7, 746, 'DISK (one disk device)', dk)

# ---- TMF (14)
tm = [(44, 2, 'I', 'R', 'CPU', 'CPU number', 'logical CPU')]
for i, n in enumerate(['HOME', 'REMOTE', 'NETWORK', 'ABORT']):
    tm += [(46 + 14 * i, 4, 'C', 'S', f'{n}_COUNT', f'{n.lower()} transactions', 'simulated'),
           (50 + 14 * i, 8, 'C', 'S', f'{n}_TIME', f'{n.lower()} transaction time, us', 'simulated')]
ent('TMF', 14, 14, 100, 'TMF (transactions of one CPU)', tm)

# ---- SQLSTMT (16)
sq = [
    (44, 2, 'I', 'S', 'CPU', 'CPU of the process', 'simulated'), (46, 2, 'I', 'S', 'PIN', 'PIN of the process', 'simulated'),
    (48, 8, 'T', 'S', 'PROCESS_NAME', 'process name', 'simulated'), (80, 2, 'G', 'S', 'INITIAL_PRIORITY', 'initial priority', 'simulated'),
    (116, 2, 'I', 'S', 'STATEMENT_INDEX', 'statement index', 'simulated'), (122, 8, 'C', 'S', 'BUSY_TIME', 'busy time, us', 'simulated'),
    (150, 2, 'C', 'S', 'SORTS', 'sorts', 'simulated'), (152, 8, 'C', 'S', 'SORT_TIME', 'sort time', 'simulated'),
    (160, 2, 'C', 'S', 'RECOMPILES', 'recompilations', 'simulated'), (162, 8, 'C', 'S', 'RECOMPILE_TIME', 'recompilation time', 'simulated'),
    (170, 2, 'C', 'S', 'LOCK_WAITS', 'lock waits', 'simulated'), (172, 2, 'C', 'S', 'TIMEOUTS', 'timeouts', 'simulated'), (174, 2, 'C', 'S', 'ESCALATIONS', 'escalations', 'simulated'),
    (178, 2, 'I', 'S', 'ANCESTOR_CPU', 'ancestor CPU', 'simulated'), (180, 2, 'I', 'S', 'ANCESTOR_PIN', 'ancestor PIN', 'simulated'),
    (182, 8, 'T', 'S', 'ANCESTOR_NAME', 'ancestor process name', 'simulated'), (190, 8, 'T', 'S', 'ANCESTOR_NAME2', 'second name of the ancestor', 'simulated'),
    (198, 8, 'T', 'S', 'DEVICE_NAME', 'device name', 'simulated'), (206, 8, 'C', 'S', 'MESSAGE_BYTES', 'message bytes', 'simulated'),
    (214, 8, 'C', 'S', 'CALLS', 'calls', 'simulated'), (222, 8, 'C', 'S', 'RECORDS_USED', 'records used', 'simulated'),
    (230, 8, 'C', 'S', 'RECORDS_ACCESSED', 'records accessed', 'simulated'), (238, 8, 'C', 'S', 'DISK_READS', 'disk reads', 'simulated'),
    (246, 8, 'C', 'S', 'MESSAGES', 'messages', 'simulated'), (254, 4, 'I', 'S', 'OSS_PID', 'OSS process id', 'simulated'),
    (288, 128, 'T', 'S', 'RUN_UNIT', "run unit: the statement's module and statement name", 'simulated'),
]
ent('SQLSTMT', 16, 16, 440, 'SQLSTMT (one SQL statement of a process)', sq)

# ---- DISK_FILE (20)
# The host's records (the real backend): one per node file that a process of
# the host holds open, with its type, code and size; the disk-process
# counters have no counterpart: a rate-file line whose file-name pattern
# matches gives them, else the row leaves them blank (FCB -1).
df = [
    (44, 2, 'I', 'R', 'CPU', 'CPU where the figures were measured', '-1 on the host\'s records (no disk process) unless a file-name pattern line gives it'),
    (46, 2, 'I', 'R', 'FCB', 'file control block number (-1: none, no disk-process counters)', '-1 on the host\'s records; a number fixed by the file where a file-name pattern line gives the counters'),
    (48, 24, 'T', 'R', 'FILE_NAME', 'file name, 24-byte internal name', 'a node volume file that a process of the host holds open (/proc/PID/fd)'),
    (72, 2, 'G', 'R', 'FILE_TYPE', 'file type', '0 (unstructured), 3 for key-sequenced node files'),
    (74, 2, 'G', 'R', 'FILE_CODE', 'file code', 'the node file\'s code (its attributes)'),
    (76, 8, 'G', 'S', 'SIZE_76', 'a size counter passed through', NO_DP),
    (84, 8, 'G', 'R', 'FILE_SIZE', 'file size (end of file)', 'the node file\'s end of file'),
    (92, 4, 'C', 'S', 'TX_OPENS', 'transaction opens', NO_DP), (96, 8, 'C', 'S', 'OPEN_QTIME', 'open queue time', NO_DP),
]
for off, n, d in [(106, 'DRIVER_INPUTS', 'driver input calls'), (110, 'DRIVER_OUTPUTS', 'driver output calls'), (114, 'CACHE_READ_HITS', 'cache read hits'),
                  (118, 'CACHE_WRITE_HITS', 'cache write hits'), (122, 'CACHE_WRITE_CLEANS', 'cache write cleans'), (126, 'REQUESTS', 'requests'),
                  (130, 'REQUESTS_BLOCKED', 'requests blocked')]:
    df.append((off, 4, 'C', 'S', n, d, NO_DP))
df += [(134, 8, 'C', 'S', 'LOCK_WAIT_TIME', 'lock wait time', NO_DP), (142, 8, 'G', 'S', 'LOCK_WAIT_MAX', 'longest lock wait', NO_DP)]
for off, n, d in [(150, 'LOCK_TIMEOUTS', 'lock timeouts'), (154, 'LOCK_BOUNCES', 'lock bounces'), (158, 'BLOCK_SPLITS', 'block splits'), (162, 'EXTENTS', 'extents allocated')]:
    df.append((off, 4, 'C', 'S', n, d, NO_DP))
df += [(166, 8, 'T', 'S', 'DEVICE_NAME', 'physical device name', NO_DP), (174, 8, 'T', 'S', 'STORAGE_POOL', 'storage pool', NO_DP)]
for off, n, d in [(182, 'BULK_READS', 'direct bulk I/O reads'), (186, 'BULK_WRITES', 'direct bulk I/O writes'), (190, 'SQL_INSERTS', 'SQL inserts'),
                  (194, 'SQL_UPDATES', 'SQL updates'), (198, 'SQL_DELETES', 'SQL deletes'), (202, 'SQL_ROWS', 'SQL rows')]:
    df.append((off, 4, 'C', 'S', n, d, NO_DP))
df += [(206, 2, 'G', 'S', 'FILE_FORMAT', 'file format (1 32-bit, 2 64-bit)', NO_DP),
       (238, 4, 'C', 'S', 'OSS_BLOCK_WRITES', 'OSS block writes', NO_DP), (242, 8, 'C', 'S', 'OSS_WRITE_BYTES', 'OSS write bytes', NO_DP),
       (250, 4, 'C', 'S', 'OSS_CALLBACKS', 'OSS cache callbacks', NO_DP), (254, 4, 'C', 'S', 'OSS_CALLBACK_WRITES', 'OSS callback writes', NO_DP)]
ent('DISK_FILE', 20, 19, 258, 'DISK_FILE (one disk file, counted by the disk process)', df)

# ---- OSSCPU (21)
oc = [(44, 2, 'I', 'R', 'CPU', 'CPU number', 'logical CPU'), (46, 8, 'G', 'S', 'GAUGE_46', 'value passed through', 'simulated')]
oc += [(54 + 4 * i, 4, 'G', 'S', f'GAUGE_{54 + 4 * i}', 'value passed through', 'simulated') for i in range(4)]
oc += [(70, 8, 'G', 'S', 'GAUGE_70', 'value passed through', 'simulated'), (78, 4, 'C', 'S', 'COUNTER_78', 'counter', 'simulated')]
oc += [(82 + 8 * i, 8, 'C', 'S', f'COUNTER_{82 + 8 * i}', 'counter', 'simulated') for i in range(9)]
oc += [(154, 2, 'G', 'S', 'GAUGE_154', 'unsigned level', 'simulated'), (156, 8, 'C', 'S', 'COUNTER_156', 'counter', 'simulated'),
       (164, 2, 'G', 'S', 'GAUGE_164', 'unsigned level', 'simulated'), (166, 8, 'C', 'S', 'COUNTER_166', 'counter', 'simulated'),
       (174, 2, 'G', 'S', 'GAUGE_174', 'unsigned level', 'simulated')]
oc += [(176 + 8 * i, 8, 'C', 'S', f'COUNTER_{176 + 8 * i}', 'counter', 'simulated') for i in range(8)]
oc += [(240 + 4 * i, 4, 'C', 'S', f'COUNTER_{240 + 4 * i}', 'counter', 'simulated') for i in range(4)]
oc += [(256 + 8 * i, 8, 'C', 'S', f'COUNTER_{256 + 8 * i}', 'counter', 'simulated') for i in range(3)]
oc += [(280, 2, 'G', 'S', 'GAUGE_280', 'unsigned level', 'simulated')]
oc += [(282 + 4 * i, 4, 'C', 'S', f'COUNTER_{282 + 4 * i}', 'counter', 'simulated') for i in range(3)]
for e in range(17):
    b = 294 + 36 * e
    for d, w in [(0, 4), (4, 4), (8, 8), (16, 8), (24, 4), (28, 4), (32, 4)]:
        oc.append((b + d, w, 'C', 'S', f'ENTRY_{e}_{d}', f'entry {e}, counter at +{d}', 'simulated'))
ent('OSSCPU', 21, 20, 906, 'OSSCPU (OSS file-system figures of one CPU)', oc)

# ---- OSSNS (22)
on = [(44, 2, 'I', 'S', 'CPU', 'CPU of the name server', 'simulated'), (46, 2, 'I', 'S', 'PIN', 'PIN of the name server', 'simulated'),
      (48, 8, 'T', 'S', 'NAME', 'name-server process name', 'simulated'),
      (80, 4, 'G', 'S', 'GAUGE_80', 'value passed through', 'simulated'), (84, 4, 'G', 'S', 'GAUGE_84', 'value passed through', 'simulated')]
on += [(88 + 4 * i, 4, 'C', 'S', f'COUNTER_{88 + 4 * i}', 'counter', 'simulated') for i in range(5)]
on += [(108, 8, 'C', 'S', 'COUNTER_108', 'counter', 'simulated'), (116, 4, 'C', 'S', 'COUNTER_116', 'counter', 'simulated'),
       (120, 4, 'C', 'S', 'COUNTER_120', 'counter', 'simulated'), (124, 8, 'C', 'S', 'COUNTER_124', 'counter', 'simulated'),
       (132, 4, 'C', 'S', 'COUNTER_132', 'counter', 'simulated'), (136, 4, 'C', 'S', 'COUNTER_136', 'counter', 'simulated'),
       (140, 4, 'C', 'S', 'COUNTER_140', 'counter', 'simulated'), (144, 8, 'C', 'S', 'COUNTER_144', 'counter', 'simulated'),
       (152, 2, 'G', 'S', 'GAUGE_152', 'unsigned level', 'simulated'), (154, 4, 'C', 'S', 'COUNTER_154', 'counter', 'simulated'),
       (158, 4, 'C', 'S', 'COUNTER_158', 'counter', 'simulated'), (162, 8, 'C', 'S', 'COUNTER_162', 'counter', 'simulated'),
       (170, 2, 'G', 'S', 'GAUGE_170', 'unsigned level', 'simulated'), (172, 4, 'C', 'S', 'COUNTER_172', 'counter', 'simulated'),
       (176, 8, 'C', 'S', 'COUNTER_176', 'counter', 'simulated'), (184, 2, 'G', 'S', 'GAUGE_184', 'unsigned level', 'simulated'),
       (186, 4, 'C', 'S', 'COUNTER_186', 'counter', 'simulated'), (190, 8, 'C', 'S', 'COUNTER_190', 'counter', 'simulated'),
       (198, 2, 'G', 'S', 'GAUGE_198', 'unsigned level', 'simulated'), (200, 4, 'C', 'S', 'COUNTER_200', 'counter', 'simulated'),
       (204, 4, 'C', 'S', 'COUNTER_204', 'counter', 'simulated')]
ent('OSSNS', 22, 21, 208, 'OSSNS (one OSS name server)', on)

# ---- check and write
KINDS = {'C': 'counter', 'G': 'gauge', 'I': 'identity', 'T': 'text', 'H': 'head'}
SRCS = {'R': 'real', 'A': 'same quantity, measured differently', 'S': 'simulated'}
for key, typ, idx, length, title, fields in ENT:
    fields.sort()
    end = 0
    names = set()
    for off, w, k, s, n, d, lx in fields:
        assert off >= end, (key, off, end)
        assert off + w <= length, (key, off)
        assert n not in names, (key, n)
        names.add(n)
        end = off + w

h = ['// Generated by tools/gen_layout.py from its field tables: edit those, then run it.',
     '// Byte offsets of the Measure counter records, big-endian (read and write them',
     '// with platform/base/bigendian.h). One document per record: layouts/*.md.',
     '#pragma once', '', '#include <cstdint>', '',
     '// Entity types and their table indexes (the layout that has types 21 and 22).']
for key, typ, idx, length, title, fields in ENT:
    h.append(f'constexpr int16_t MEAS_TYPE_{key} = {typ};')
    h.append(f'constexpr int16_t MEAS_INDEX_{key} = {idx};')
    h.append(f'constexpr int16_t MEAS_LEN_{key} = {length};')
h.append('')
for key, typ, idx, length, title, fields in ENT:
    h.append(f'// {title}')
    for off, w, k, s, n, d, lx in fields:
        h.append(f'constexpr int16_t MEAS_{key}_{n} = {off};  // {w} bytes, {KINDS[k]}, {SRCS[s]}')
    h.append('')
h += ['// One field of a record layout.',
      'struct MEAS_FIELD {',
      '  int16_t offset;',
      '  int16_t width;     // bytes',
      "  char kind;         // 'C' counter, 'G' gauge, 'I' identity, 'T' text, 'H' head",
      "  char source;       // 'R' real, 'A' same quantity measured differently, 'S' simulated",
      '  const char* name;',
      '  const char* meaning;',
      '  const char* linux_source;',
      '};', '',
      'struct MEAS_LAYOUT {',
      '  int16_t entity_type;',
      '  int16_t table_index;',
      '  int16_t length;',
      '  const char* key;',
      '  const char* title;',
      '  const MEAS_FIELD* fields;',
      '  int16_t field_count;',
      '};', '',
      '// The layout of an entity type (102 to 105 give the PROCESSH layout); nullptr',
      '// for a type without one.',
      'const MEAS_LAYOUT* MEAS_LAYOUT_OF(int16_t entity_type);',
      '// Every layout, count in *count.',
      'const MEAS_LAYOUT* MEAS_LAYOUTS(int* count);',
      '// A field by name ("BUSY_TIME") in a layout, nullptr when there is none.',
      'const MEAS_FIELD* MEAS_FIELD_NAMED(const MEAS_LAYOUT* layout, const char* name);', '']
open(os.path.join(OUT, 'meas_layout.h'), 'w').write('\n'.join(h))


def cstr(t):
    return '"' + t.replace('\\', '\\\\').replace('"', '\\"') + '"'


c = ['// Generated by tools/gen_layout.py from its field tables: edit those, then run it.',
     '#include "platform/measure/meas_layout.h"', '', '#include <cstring>', '', 'namespace {']
for key, typ, idx, length, title, fields in ENT:
    c.append(f'const MEAS_FIELD k_{key.lower()}[] = {{')
    for off, w, k, s, n, d, lx in fields:
        c.append(f"    {{{off}, {w}, '{k}', '{s}', {cstr(n)}, {cstr(d)}, {cstr(lx)}}},")
    c.append('};')
c.append('const MEAS_LAYOUT k_layouts[] = {')
for key, typ, idx, length, title, fields in ENT:
    c.append(f'    {{{typ}, {idx}, {length}, {cstr(key)}, {cstr(title)}, k_{key.lower()}, {len(fields)}}},')
c += ['};', '}  // namespace', '',
      'const MEAS_LAYOUT* MEAS_LAYOUTS(int* count) {',
      '  *count = static_cast<int>(sizeof(k_layouts) / sizeof(k_layouts[0]));',
      '  return k_layouts;', '}', '',
      'const MEAS_LAYOUT* MEAS_LAYOUT_OF(int16_t entity_type) {',
      '  if (entity_type >= 102 && entity_type <= 105) entity_type = 3;',
      '  for (const MEAS_LAYOUT& l : k_layouts)',
      '    if (l.entity_type == entity_type) return &l;',
      '  return nullptr;', '}', '',
      'const MEAS_FIELD* MEAS_FIELD_NAMED(const MEAS_LAYOUT* layout, const char* name) {',
      '  if (layout == nullptr) return nullptr;',
      '  for (int i = 0; i < layout->field_count; ++i)',
      '    if (std::strcmp(layout->fields[i].name, name) == 0) return &layout->fields[i];',
      '  return nullptr;', '}', '']
open(os.path.join(OUT, 'meas_fields.cpp'), 'w').write('\n'.join(c))

WN = {2: 'int16', 4: 'int32', 8: 'int64'}
for key, typ, idx, length, title, fields in ENT:
    m = [f'# {title}: entity type {typ}', '',
         f'Table index {idx}; record length {length} bytes; big-endian. Generated by',
         '`tools/gen_layout.py` (edit its tables, not this file).', '',
         'Kinds: counter (differenced over a window, in its own width, wrapping), gauge',
         '(a level, copied from the later sample), identity and text (copied), head',
         '(times). Sources: real (a Linux figure), same quantity measured differently',
         '(a Linux figure of the same thing, counted a little differently), simulated',
         '(the rate file of the simulated backend). Every field, real ones included,',
         'comes from the rate file when the node\'s backend for the entity is `sim`, and',
         'a real source the host lacks falls back to the rate file for that field.', '',
         '| offset | width | kind | field | meaning | source | Linux source |', '|---|---|---|---|---|---|---|']
    for off, w, k, s, n, d, lx in fields:
        wt = WN.get(w, f'{w} bytes') if k in 'CGIH' else f'{w} bytes'
        m.append(f'| {off} | {wt} | {KINDS[k]} | `{n}` | {d} | {SRCS[s]} | {lx} |')
    open(os.path.join(OUT, 'layouts', key.lower() + '.md'), 'w').write('\n'.join(m) + '\n')
print('ok', len(ENT))
