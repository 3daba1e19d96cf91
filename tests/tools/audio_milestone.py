#!/usr/bin/env python3
"""The battle heard: quick mission 1 run twice with --audio and once without.

Checks that the two sound files and the two accounts are identical, that the world's digests
equal those of the run without sound (the sound touches neither the world nor its random
generator), that every utterance the radio starts is heard (a 40 ms window of its span above
-40 dBFS RMS), that the player's own guns are heard in the windows of his `fire` events, that his
engines are heard in every window once they have run up, and that before they run up all is
quiet outside the utterances (peak below -60 dBFS).

Quick mission 1 puts the player in the air from the first tick: his engines run up over the first
move cycles and he does not park within the run, so the quiet span is the one before the first
move cycle's engine update.
"""

import argparse
import math
import os
import re
import struct
import subprocess
import sys
import tempfile

RATE = 44100
FRAMES = 1764  # one move cycle, 40 ms
SPEECH_RATE = 11025
GUN_TICKS = 40  # a burst and its echo, after a fire event
RUN_UP_TICKS = 20  # the engines reach their running note within these move cycles
HEARD_DB = -40.0
QUIET_DB = -60.0


def run(tool, data, ticks, audio):
    args = [tool, "--data", data, "--mission", "1", "--ticks", str(ticks), "--events"]
    if audio:
        args += ["--audio", audio]
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    if done.returncode != 0:
        sys.exit("run failed (%d): %s" % (done.returncode, done.stderr.decode(errors="replace")))
    return done.stdout.decode()


def samples(path):
    with open(path, "rb") as f:
        wav = f.read()
    if wav[:4] != b"RIFF" or wav[8:16] != b"WAVEfmt ":
        sys.exit("%s is no WAVE file" % path)
    channels, rate = struct.unpack("<HI", wav[22:28])
    bits = struct.unpack("<H", wav[34:36])[0]
    if (channels, rate, bits) != (2, RATE, 16) or wav[36:40] != b"data":
        sys.exit("%s is not 44100 Hz 16-bit stereo" % path)
    size = struct.unpack("<I", wav[40:44])[0]
    data = wav[44:44 + size]
    return struct.unpack("<%dh" % (len(data) // 2), data)


def window(pcm, tick):
    """dBFS RMS and peak of the 40 ms rendered after move cycle `tick` (from 1)."""
    part = pcm[(tick - 1) * FRAMES * 2:tick * FRAMES * 2]
    if not part:
        return -200.0, -200.0
    rms = math.sqrt(sum(v * v for v in part) / len(part)) / 32768.0
    peak = max(abs(v) for v in part) / 32768.0
    to_db = lambda x: 20 * math.log10(x) if x > 0 else -200.0
    return to_db(rms), to_db(peak)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--ticks", type=int, default=4000)
    args = parser.parse_args()
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        first = os.path.join(tmp, "first.wav")
        second = os.path.join(tmp, "second.wav")
        heard = run(args.tool, args.data, args.ticks, first)
        again = run(args.tool, args.data, args.ticks, second)
        silent = run(args.tool, args.data, args.ticks, None)
        with open(first, "rb") as a, open(second, "rb") as b:
            if a.read() != b.read():
                failures.append("the two sound files differ")
        if heard != again:
            failures.append("the two accounts with sound differ")
        without = [l for l in heard.splitlines() if not l.startswith("radio said ")]
        if without != silent.splitlines():
            failures.append("the run with sound differs from the run without it")
        pcm = samples(first)
    ticks = len(pcm) // (FRAMES * 2)
    if ticks != args.ticks:
        failures.append("%d ticks of sound for %d move cycles" % (ticks, args.ticks))

    player = None
    for line in heard.splitlines():
        m = re.match(r"\s+([0-9A-Fa-f]+) .*\(player\)", line)
        if m:
            player = int(m.group(1), 16)
            break
    if player is None:
        failures.append("the account names no player's aircraft")

    busy = set()
    utterances = 0
    own_bursts = 0
    for line in heard.splitlines():
        m = re.match(r"radio said (\d+) script (\S+) voice (\d+) length (\d+)$", line)
        if m:
            tick, length = int(m.group(1)), int(m.group(4))
            span = int(length * 25 / SPEECH_RATE) + 2
            busy.update(range(tick, tick + span + 1))
            if length == 0:
                continue
            utterances += 1
            best = max(window(pcm, t)[0] for t in range(tick + 1, min(tick + span, ticks) + 1))
            if best <= HEARD_DB:
                failures.append("the utterance of tick %d is not heard (%.1f dBFS)" % (tick, best))
        m = re.match(r"tick (\d+) fire (\d+) ", line)
        if m:
            tick = int(m.group(1))
            busy.update(range(tick, tick + GUN_TICKS))
            if player is not None and int(m.group(2)) == player:
                own_bursts += 1
                if tick < ticks and window(pcm, tick + 1)[0] <= HEARD_DB:
                    failures.append("the player's burst of tick %d is not heard (%.1f dBFS)" %
                                    (tick, window(pcm, tick + 1)[0]))
    if utterances == 0:
        failures.append("the radio said nothing")
    # The first move cycle's engine update comes before its window: the quiet span is the start
    # of the file up to it, outside the utterances.
    loud = [t for t in [1] if t not in busy and window(pcm, t)[1] >= QUIET_DB]
    if loud:
        failures.append("sound before the engines run up at ticks %s" % loud[:10])
    unheard = [t for t in range(RUN_UP_TICKS, ticks + 1) if window(pcm, t)[0] <= HEARD_DB]
    if unheard:
        failures.append("the player's engines are not heard at ticks %s" % unheard[:10])
    print("%d ticks, %d utterances heard, %d bursts of the player's own guns" %
          (ticks, utterances, own_bursts))
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
