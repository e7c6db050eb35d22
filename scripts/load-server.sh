#!/usr/bin/env bash
# Puts the test server under the loads it must bear and prints what it cost: a sign-in beside a
# thousand slow clients (half sending their headers, half their bodies, a byte every two seconds),
# sixteen 64 MiB uploads at once (the server's peak resident memory), sixteen 64 MiB library posts
# at once (how many the memory budget answers 503), 320 MiB of crash reports (the database's size
# after), sign-ins for a known and an unknown address, a sign-in beside 1,000 connections that
# announce 64 MiB and send nothing and 16 uploads of 64 MiB without the key (the spool's and the
# memory's peaks, the server still running), the library listed three times at once after 13 large
# courses, eight readers that stall on a 64 MiB account file (the memory each costs), ten lists at
# once of a library of control bytes, an account past its quota, 200 sign-ins at once and forty
# registrations in a row; then, in a block of its own, unkeyed uploads held beside an account's
# 1 KiB upload, 530 readers of one 32 MiB file at 64 KiB/s beside sign-ins, and 16 parallel 64 MiB
# library posts (the resident peak against the budget, and what stays after). The server runs
# under an address-space limit of 2 GB (prlimit --as). Loopback only; every probe has a fixed
# count and a ceiling, and the server it starts is stopped at the end, whatever happens.
#   QF_LOAD_SERVER  the server program (default: build/test/tools/testserver, built when missing)
#   QF_LOAD_ROWS    "held": only the last block
set -uo pipefail
cd "$(dirname "$0")/.."
program=${QF_LOAD_SERVER:-build/test/tools/testserver}
if [ ! -x "$program" ]; then
  cmake --build build/test --target testserver >/dev/null || { echo "cannot build $program"; exit 1; }
fi
data=$(mktemp -d)
log="$data/server.log"
# 2 GB of address space: what a reservation or a held body beyond it costs is a failed allocation,
# which the server must answer and live through.
prlimit --as=2000000000 "$program" --data "$data/store" --port 0 2> "$log" &
server=$!
cleanup() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$data"
}
trap cleanup EXIT
port=
for _ in $(seq 100); do
  port=$(sed -n 's/^testserver: listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$log")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "the server did not start:"; cat "$log"; exit 1; }

# What both blocks of probes share: the server's port and pid, the key, a form post, a figure of
# the server's /proc status and a timed sign-in (as ME, which each block names).
read -r -d '' prelude <<'EOF'
import http.client, os, resource, socket, sqlite3, sys, threading, time

port, pid = int(sys.argv[1]), int(sys.argv[2])
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 8192), hard))
KEY = "tidewell-local-test-key-000000000000000000000000000000"

def post(path, body, timeout=120):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    c.request("POST", path, body=body, headers={"Content-Type": "application/x-www-form-urlencoded"})
    r = c.getresponse()
    answer = (r.status, r.read())
    c.close()
    return answer

def status_kb(field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0

def timed_sign_in(identity=None):
    start = time.monotonic()
    status, body = post("/php/login.php", f"action=login&url={identity or ME}&key={KEY}")
    return (time.monotonic() - start) * 1000, status, body
EOF

# QF_LOAD_ROWS=held runs only the last block (held uploads, slow readers, the library posts' memory).
if [ "${QF_LOAD_ROWS:-all}" != held ]; then
{ printf '%s\n' "$prelude"; cat <<'EOF'; } | timeout 900 python3 - "$port" "$server" "$data/store"
store = sys.argv[3]
ME = "load@x.org(secret1)"

def peak_kb():
    return status_kb("VmHWM")

def reset_peak():
    # The peak resident size starts again from what the server holds now.
    with open(f"/proc/{pid}/clear_refs", "w") as f:
        f.write("5")

def alive():
    try:
        os.kill(pid, 0)
        return True
    except OSError:
        return False

post("/php/login.php", f"action=new&argument0=load@x.org&argument1=secret1&key={KEY}")
print(f"server resident peak at the start: {peak_kb() / 1024:.0f} MB")

# 2. A sign-in beside 1,000 slow clients.
ms, status, body = timed_sign_in()
print(f"sign-in alone: {ms:.1f} ms ({status} {body.decode()})")
slow = []
for i in range(1000):
    s = socket.create_connection(("127.0.0.1", port))
    s.setblocking(False)
    start = b"POST /php/login.php HTTP/1.1\r\nHost: x\r\nX-Slow: " if i % 2 else \
        b"POST /php/login.php HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n"
    s.send(start)
    slow.append(s)
done = threading.Event()
def trickle():
    while not done.wait(2.0):
        for s in slow:
            try:
                s.send(b"a")
            except OSError:
                pass
t = threading.Thread(target=trickle)
t.start()
time.sleep(5)  # the slow clients are all in and trickling
worst = 0
for _ in range(5):
    ms, status, body = timed_sign_in()
    worst = max(worst, ms)
print(f"sign-in beside 1,000 slow sockets: worst of 5 {worst:.1f} ms ({status} {body.decode()})")
done.set()
t.join()
for s in slow:
    s.close()

# 3. Sixteen 64 MiB uploads at once, and sixteen 64 MiB library posts at once.
text = b"x" * ((64 << 20) - 300)  # with its fields, each post is just under 64 MiB
def raw_post(path, head, tail, results, i):
    body_len = len(head) + len(text) + len(tail)
    try:
        s = socket.create_connection(("127.0.0.1", port), timeout=300)
        s.sendall(f"POST {path} HTTP/1.1\r\nHost: x\r\nContent-Length: {body_len}\r\n\r\n".encode() + head)
        s.sendall(text)
        s.sendall(tail)
        answer = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            answer += chunk
        s.close()
        results[i] = answer.split(b"\r\n", 1)[0].decode() + " " + answer.split(b"\r\n\r\n", 1)[-1][:40].decode()
    except OSError as e:
        results[i] = f"error {e}"

def run_threads(threads, beside=None):
    # Starts the threads, runs `beside` meanwhile, and answers the seconds until all have ended.
    start = time.monotonic()
    for th in threads:
        th.start()
    if beside:
        beside()
    for th in threads:
        th.join()
    return time.monotonic() - start

def library_listed_at_once(n):
    # n get_library requests at once: the seconds until all have ended, and each (status, body).
    answers = [None] * n
    def listing(i):
        answers[i] = post("/php/library.php", f"action=get_library&key={KEY}")
    return run_threads([threading.Thread(target=listing, args=(i,)) for i in range(n)]), answers

def statuses(results):
    counts = {}
    for r in results:
        key = r.split(" ", 2)[1] if r and r.startswith("HTTP/1.1") else r
        counts[key] = counts.get(key, 0) + 1
    return counts

def parallel(path, make_head, tail):
    before = peak_kb()
    results = [None] * 16
    threads = [threading.Thread(target=raw_post, args=(path, make_head(i), tail, results, i)) for i in range(16)]
    seconds = run_threads(threads)
    return before, peak_kb(), seconds, statuses(results)

before, after, seconds, counts = parallel(
    "/php/sync.php", lambda i: f"action=upload&url={ME}/big{i}.course&text=".encode(), f"&key={KEY}".encode())
print(f"16 parallel 64 MiB uploads: {seconds:.1f} s, statuses {counts}, "
      f"server resident peak {before / 1024:.0f} MB before, {after / 1024:.0f} MB after")
before, after, seconds, counts = parallel(
    "/php/library.php",
    lambda i: f"action=upload_course_files&course_id=l{i}.course&account=load@x.org&identity={ME}&course_content=".encode(),
    f"&ag_content=&key={KEY}".encode())
print(f"16 parallel 64 MiB library posts: {seconds:.1f} s, statuses {counts}, "
      f"server resident peak {after / 1024:.0f} MB after")

# 4. 320 MiB of crash reports.
report = b"r" * (8 << 20)
start = time.monotonic()
for i in range(40):
    post("/php/error.php", b"action=error&text=" + report + f"&key={KEY}".encode())
seconds = time.monotonic() - start
db = sqlite3.connect(os.path.join(store, "testserver.db"))
count, kept = db.execute("SELECT COUNT(*), TOTAL(length(CAST(text AS BLOB))) FROM crash_reports").fetchone()
db.close()
print(f"40 crash reports of 8 MiB: {seconds:.1f} s, {count} kept, {kept / (1 << 20):.1f} MiB stored")

# 5. Sign-ins for a known and an unknown address take the same time.
def mean_sign_in(identity):
    total = 0
    for _ in range(20):
        total += timed_sign_in(identity)[0]
    return total / 20
print(f"sign-in, mean of 20: known address {mean_sign_in('load@x.org(wrong1)'):.2f} ms, "
      f"unknown address {mean_sign_in('nobody@x.org(wrong1)'):.2f} ms")

# 6. Beside 1,000 connections that announce 64 MiB and send nothing (half of them uploads, their
# identity and the start of their text sent) and 16 uploads of 64 MiB without the key, each naming
# an account of its own: the spool's and the memory's peaks, a sign-in, and the server still there.
spool_dir = os.path.join(store, "spool")
spool_peak = [0]
sampling = threading.Event()
def sample_spool():
    while not sampling.wait(0.02):
        total = 0
        for name in os.listdir(spool_dir):
            try:
                total += os.path.getsize(os.path.join(spool_dir, name))
            except OSError:
                pass
        spool_peak[0] = max(spool_peak[0], total)
reset_peak()
sampler = threading.Thread(target=sample_spool)
sampler.start()
announced = []
for i in range(1000):
    s = socket.create_connection(("127.0.0.1", port))
    if i % 2:
        s.send(b"POST /php/login.php HTTP/1.1\r\nHost: x\r\nContent-Length: 67108864\r\n\r\n")
    else:
        s.send(b"POST /php/sync.php HTTP/1.1\r\nHost: x\r\nContent-Length: 67108864\r\n\r\n"
               + f"action=upload&url=a{i}@x.org(pw1234)/big.course&text=x".encode())
    announced.append(s)
results = [None] * 16
threads = [threading.Thread(target=raw_post, args=(
    "/php/sync.php", f"action=upload&url=u{i}@x.org(pw1234)/big.course&text=".encode(), b"&sync_id=1", results, i))
    for i in range(16)]
worst = [0]
def sign_ins():
    for _ in range(5):
        worst[0] = max(worst[0], timed_sign_in()[0])
seconds = run_threads(threads, sign_ins)
ms, status, body = timed_sign_in()
worst = max(worst[0], ms)
sampling.set()
sampler.join()
print(f"1,000 connections announcing 64 MiB and 16 unkeyed 64 MiB uploads: {seconds:.1f} s, statuses {statuses(results)}, "
      f"spool peak {spool_peak[0] / 1e6:.0f} MB, server resident peak {peak_kb() / 1000:.0f} MB, "
      f"sign-in worst of 6 {worst:.1f} ms ({status} {body.decode()}), server running: {alive()}")
for s in announced:
    s.close()

# 7. The library listed three times at once after 13 more courses of 60 MiB of one account, posted
# one at a time (beside those of the 16 library posts above).
content = b"c" * (60 << 20)
stored = 0
for i in range(13):
    status, body = post("/php/library.php", f"action=upload_course_files&course_id=large{i}.course&account=load@x.org"
                        f"&identity={ME}&course_content=".encode() + content + f"&ag_content=&key={KEY}".encode())
    stored += body.startswith(b"LIBRARY:")
del content
reset_peak()
before = peak_kb()
seconds, answers = library_listed_at_once(3)
sizes = sorted({len(a[1]) for a in answers if a})
print(f"library listed 3 times at once after {stored} more 60 MiB courses: {seconds:.2f} s, statuses "
      f"{sorted({a[0] for a in answers if a})}, answers of {sizes} bytes, server resident peak "
      f"{before / 1000:.0f} MB before, {peak_kb() / 1000:.0f} MB after")

# 8. Eight readers that stall on a 64 MiB account file: each reads its answer's first 12 bytes (the
# status) and no more for 3 s (an account of their own: the uploads above have filled load@x.org's
# quota). The account signs in first, as the planner does: an upload of an identity the server has
# not seen signed in is held to the unchecked share (8 MiB), which answers 64 MiB 503.
READER = "reader@x.org(secret1)"
post("/php/login.php", f"action=new&argument0=reader@x.org&argument1=secret1&key={KEY}")
timed_sign_in(READER)
text = b"f" * ((64 << 20) - 300)
status, body = post("/php/sync.php", f"action=upload&url={READER}/huge.course&text=".encode() + text + f"&key={KEY}".encode())
del text
reset_peak()
before = peak_kb()
readers, served = [], 0
for i in range(8):
    s = socket.create_connection(("127.0.0.1", port), timeout=60)
    s.sendall(f"GET /php/hidden/accounts/{READER}/huge.course HTTP/1.1\r\nHost: x\r\n\r\n".encode())
    served += s.recv(12, socket.MSG_WAITALL) == b"HTTP/1.1 200"
    readers.append(s)
time.sleep(3)
print(f"8 readers stalled on a 64 MiB account file (its upload {status} {body.decode()}), {served} of them "
      f"answered 200: server resident peak {before / 1000:.0f} MB before, {peak_kb() / 1000:.0f} MB with them")
for s in readers:
    s.close()

# The store's limits: each a function of its own, run in this order.
def resident_kb():
    return status_kb("VmRSS")

def library_of_control_bytes():
    # One account publishes courses whose names and descriptions are control bytes (each a six-byte
    # escape in the list) until the library refuses; then ten lists at once.
    name, description = "%01" * (4 << 10), "%02" * (64 << 10)
    published = 0
    for i in range(239):
        status, body = post("/php/library.php", f"action=upload_course_files&course_id=ctl{i}.course&account=load@x.org"
                            f"&identity={ME}&course_name={name}&course_description={description}"
                            f"&course_content=c&ag_content=&key={KEY}")
        if not body.startswith(b"LIBRARY:"):
            break
        published += 1
    reset_peak()
    before = resident_kb()
    seconds, answers = library_listed_at_once(10)
    answered = sum(1 for a in answers if a and a[0] == 200)
    largest = max((len(a[1]) for a in answers if a), default=0)
    grown = (peak_kb() - before) / 1024
    print(f"10 get_library at once of {published} courses of control bytes: {seconds:.1f} s, {answered} answered 200, "
          f"statuses {sorted(a[0] for a in answers if a)}, largest answer {largest / 1e6:.1f} MB, server resident "
          f"{before / 1024:.0f} MB before, peak {grown:.0f} MiB above it (budget 256 MiB)")

def account_past_its_quota():
    # A fresh account uploads 64 MiB files until its 256 MiB are full, then 10,001 small files' worth
    # of names; what it was refused is nowhere on disk.
    post("/php/login.php", f"action=new&argument0=quota@x.org&argument1=secret1&key={KEY}")
    who = "quota@x.org(secret1)"
    post("/php/login.php", f"action=login&url={who}&key={KEY}")  # its uploads spool under its own share
    big = b"q" * ((64 << 20) - 300)
    answers = []
    for i in range(5):
        status, body = post("/php/sync.php", f"action=upload&url={who}/q{i}.course&text=".encode() + big + f"&key={KEY}".encode())
        answers.append(body[:20].decode())
    del big
    folder = os.path.join(store, "accounts", "quota@x.org")
    names = sorted(n for n in os.listdir(folder) if not n.startswith("."))
    stored = sum(os.path.getsize(os.path.join(folder, n)) for n in names)
    print(f"an account's five 64 MiB uploads: answers {answers}; on disk {names}, {stored / (1 << 20):.0f} MiB, "
          f"q4.course there: {os.path.exists(os.path.join(folder, 'q4.course'))}")
    for name in names:
        post("/php/sync.php", f"action=remove&url={who}/{name}&key={KEY}")
    start = time.monotonic()
    refused = 0
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    for i in range(10001):
        c.request("POST", "/php/sync.php", body=f"action=upload&url={who}/f{i}.events&text=x&key={KEY}",
                  headers={"Content-Type": "application/x-www-form-urlencoded"})
        r = c.getresponse()
        refused += r.read().startswith(b"SYNC:FULL:")
    c.close()
    count = len([n for n in os.listdir(folder) if not n.startswith(".")])
    print(f"the same account's 10,001 small uploads: {time.monotonic() - start:.0f} s, {refused} refused as full, "
          f"{count} files on disk")

def sign_ins_at_once():
    # 200 sign-ins with the right password at once, under the address-space limit: none is told
    # the password is wrong.
    answers = [None] * 200
    def sign_in(i):
        try:
            answers[i] = post("/php/login.php", f"action=login&url={ME}&key={KEY}")
        except OSError as e:
            answers[i] = (0, str(e).encode())
    seconds = run_threads([threading.Thread(target=sign_in, args=(i,)) for i in range(200)])
    counts = {}
    for status, body in answers:
        key = f"{status} {body.decode()[:20]}"
        counts[key] = counts.get(key, 0) + 1
    print(f"200 right sign-ins at once: {seconds:.1f} s, answers {counts}")

def registrations_at_once():
    # Forty registrations in a row: the bound of new accounts a minute (30, those made above in the
    # last minute among them) answers the rest with a message.
    counts = {}
    for i in range(40):
        status, body = post("/php/login.php", f"action=new&argument0=burst{i}@x.org&argument1=secret1&key={KEY}")
        key = body.decode()[:40]
        counts[key] = counts.get(key, 0) + 1
    print(f"40 registrations in a row: {counts}")

# The held block's account, made before the burst of registrations fills the minute's bound.
post("/php/login.php", f"action=new&argument0=held@x.org&argument1=secret1&key={KEY}")
library_of_control_bytes()
account_past_its_quota()
sign_ins_at_once()
registrations_at_once()
print(f"server running at the end: {alive()}")
EOF
fi

# Held uploads, slow readers and the library posts' memory: three unkeyed uploads naming made-up
# accounts (and one naming an account with a wrong password) held beside that account's 1 KiB
# upload, 530 readers of one account's 32 MiB file at 64 KiB/s beside sign-ins, and 16 parallel
# 64 MiB library posts (the resident peak and what stays after).
{ printf '%s\n' "$prelude"; cat <<'EOF'; } | timeout 600 python3 - "$port" "$server"
ME = "held@x.org(secret1)"

post("/php/login.php", f"action=new&argument0=held@x.org&argument1=secret1&key={KEY}")
timed_sign_in()  # the account's identity is known from here on

# Three uploads without a key naming made-up accounts, and one naming the account with a wrong
# password, each announcing 64 MiB and sending 8 MiB of its text, then held; the account's own
# 1 KiB upload beside them.
held, refused = [], 0
for url in ["a1@x.org(pw1234)", "a2@x.org(pw1234)", "a3@x.org(pw1234)", "held@x.org(guess1)"]:
    s = socket.create_connection(("127.0.0.1", port), timeout=30)
    s.sendall(b"POST /php/sync.php HTTP/1.1\r\nHost: x\r\nContent-Length: 67108864\r\n\r\n"
              + f"action=upload&url={url}/big.course&text=".encode())
    try:
        s.sendall(b"u" * (8 << 20))
    except OSError:
        pass
    held.append(s)
time.sleep(1)  # the held uploads are in
for s in held:
    s.setblocking(False)
    try:
        refused += s.recv(64).startswith(b"HTTP/1.1 503")
    except OSError:
        pass
start = time.monotonic()
status, body = post("/php/sync.php", f"action=upload&url={ME}/small.course&text={'s' * 1024}&sync_id=1&key={KEY}")
print(f"4 unkeyed held uploads ({refused} of them refused 503 at once) and the account's 1 KiB upload beside them: "
      f"{(time.monotonic() - start) * 1000:.1f} ms, {status} {body.decode()}")
for s in held:
    s.close()

# 530 readers of one account's 32 MiB file, each reading at about 64 KiB/s, and sign-ins meanwhile.
text = b"f" * (32 << 20)
post("/php/sync.php", f"action=upload&url={ME}/huge.course&text=".encode() + text + f"&sync_id=2&key={KEY}".encode())
del text
readers = []
for i in range(530):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 16384)
    s.connect(("127.0.0.1", port))
    s.sendall(f"GET /php/hidden/accounts/{ME}/huge.course HTTP/1.1\r\nHost: x\r\n\r\n".encode())
    s.setblocking(False)
    readers.append(s)
heads = [b""] * len(readers)
done = threading.Event()
def read_slowly():
    # A read of a tenth of 64 KiB from each reader every tenth of a second.
    while not done.wait(0.1):
        for i, s in enumerate(readers):
            try:
                got = s.recv(6554)
                if len(heads[i]) < 16:
                    heads[i] += got
            except OSError:
                pass
t = threading.Thread(target=read_slowly)
t.start()
time.sleep(3)  # the readers are reading
worst = 0
for _ in range(10):
    ms, status, body = timed_sign_in()
    worst = max(worst, ms)
done.set()
t.join()
for s in readers:
    s.close()
statuses = {}
for head in heads:
    line = head.split(b"\r\n")[0].decode() or "nothing yet"
    statuses[line] = statuses.get(line, 0) + 1
print(f"530 readers of a 32 MiB file at 64 KiB/s: answers {statuses}; 10 sign-ins beside them: worst "
      f"{worst:.1f} ms ({status} {body.decode()})")

# 16 parallel 64 MiB library posts: the resident peak against the 256 MB budget, and what stays after.
content = b"x" * ((64 << 20) - 300)
with open(f"/proc/{pid}/clear_refs", "w") as f:
    f.write("5")
before = status_kb("VmRSS")
results = [None] * 16
def library_post(i):
    try:
        results[i] = post("/php/library.php", f"action=upload_course_files&course_id=h{i}.course&account=held@x.org"
                          f"&identity={ME}&course_content=".encode() + content + f"&ag_content=&key={KEY}".encode())[0]
    except OSError as e:
        results[i] = f"error {e}"
threads = [threading.Thread(target=library_post, args=(i,)) for i in range(16)]
for th in threads:
    th.start()
for th in threads:
    th.join()
del content
time.sleep(1)
counts = {}
for r in results:
    counts[r] = counts.get(r, 0) + 1
print(f"16 parallel 64 MiB library posts: statuses {counts}; server resident {before / 1000:.0f} MB before, "
      f"peak {status_kb('VmHWM') / 1000:.0f} MB, {status_kb('VmRSS') / 1000:.0f} MB after")
EOF
