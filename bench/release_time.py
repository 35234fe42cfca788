#!/usr/bin/env python3
"""zentro-tool release of a manifest with a 1 MiB program, 200 pictures and
60 s of speech, against running what it replaces alone: hdrgen, imggen,
voxgen and pack, each as its own process on a copy of the same sources.
Goal: release takes at most 1.2 times the sum of the four.

    bench/release_time.py [BUILD_DIR] [--rounds N]

Each round runs the four tools, then release, on the same sources; the
figures are the medians of the rounds' wall times (the same machine, the
same run). The speech is espeak-ng's, resampled to 8000 Hz by sox, cut
into 12 wave files of 5 s. It also checks that release made the same
package as the four tools.
"""
import os
import random
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

GOAL = 1.2
PICTURES = 200
SPEECH_S = 60
WAVES = 12

TEXT = ("Speed camera ahead. Reduce your speed. The limit is sixty kilometres an hour. "
        "Attention, red light camera at the next crossing. Keep to the speed limit. ") * 12


def bitmap(path, width, height, seed):
    """A 24-bit bitmap of mixed content: areas of one colour, gradients and
    noise, as a picture of the device's screens has."""
    rnd = random.Random(seed)
    row = (width * 3 + 3) // 4 * 4
    pixels = bytearray()
    for y in range(height):
        line = bytearray()
        for x in range(width):
            if y < height // 3:
                line += bytes((seed % 256, 80, 160))
            elif y < 2 * height // 3:
                line += bytes(((x * 4) % 256, (y * 2) % 256, 40))
            else:
                line += bytes((rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)))
        pixels += line + bytes(row - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def make_sources(folder):
    os.makedirs(f"{folder}/pics")
    os.makedirs(f"{folder}/snd")
    with open(f"{folder}/app.bin", "wb") as f:
        f.write(random.Random(1).randbytes(1 << 20))
    for k in range(PICTURES):
        bitmap(f"{folder}/pics/p{k:03d}.bmp", 120 + k % 100, 64 + k % 60, k)
    speech = f"{folder}/speech.wav"
    subprocess.run(["espeak-ng", "-w", f"{folder}/raw.wav", TEXT], check=True)
    subprocess.run(["sox", f"{folder}/raw.wav", "-r", "8000", "-c", "1", "-b", "16", speech,
                    "trim", "0", str(SPEECH_S)], check=True)
    os.remove(f"{folder}/raw.wav")
    step = SPEECH_S // WAVES
    for k in range(WAVES):
        subprocess.run(["sox", speech, f"{folder}/snd/w{k:02d}.wav", "trim", str(k * step), str(step)],
                       check=True)
    os.remove(speech)
    pictures = ", ".join(f'"pics/p{k:03d}.bmp"' for k in range(PICTURES))
    waves = ", ".join(f'"snd/w{k:02d}.wav"' for k in range(WAVES))
    with open(f"{folder}/release.toml", "w") as f:
        f.write(f'release = 1\noutput = "out/qdpk.dll"\n'
                f'[software]\nsource = "app.bin"\noption = "N"\noffset = 0x0\n'
                f'[map]\npictures = [{pictures}]\naddress = 0x10000\n'
                f'[voice]\nwaves = [{waves}]\naddress = 0x200000\n')


def timed(tool, args, cwd):
    start = time.perf_counter()
    subprocess.run([tool] + args, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    args = sys.argv[1:]
    rounds = 5
    if "--rounds" in args:
        i = args.index("--rounds")
        rounds = int(args[i + 1])
        del args[i:i + 2]
    build = args[0] if args else "build"
    tool = os.path.abspath(f"{build}/bin/zentro-tool")
    for program in ("espeak-ng", "sox"):
        if not shutil.which(program):
            sys.exit(f"release_time: {program} is needed (scripts/deps.sh installs it)")
    work = tempfile.mkdtemp(prefix="zentro-release-bench.")
    try:
        make_sources(f"{work}/src")
        pictures = [f"pics/p{k:03d}.bmp" for k in range(PICTURES)]
        waves = [f"snd/w{k:02d}.wav" for k in range(WAVES)]
        tools, release, parts = [], [], {"hdrgen": [], "imggen": [], "voxgen": [], "pack": []}
        for r in range(rounds):
            alone = f"{work}/alone-{r}"
            shutil.copytree(f"{work}/src", alone)
            times = {
                "hdrgen": timed(tool, ["hdrgen", "-N", "--offset", "0x0", "app.bin"], alone),
                "imggen": timed(tool, ["imggen", "--address", "10000"] + pictures, alone),
                "voxgen": timed(tool, ["voxgen", "--address", "200000"] + waves, alone),
                "pack": timed(tool, ["pack", "-o", "qdpk.dll", "--voice", "snd/VOXA_DATA.HDR", "--map",
                                     "pics/Image.hdr", "--software", "app.hdr"], alone),
            }
            for name, t in times.items():
                parts[name].append(t)
            tools.append(sum(times.values()))
            release.append(timed(tool, ["release", "release.toml"], f"{work}/src"))
            with open(f"{alone}/qdpk.dll", "rb") as a, open(f"{work}/src/out/qdpk.dll", "rb") as b:
                if a.read() != b.read():
                    sys.exit("release_time: release made another package than the four tools")
            shutil.rmtree(alone)
        size = os.path.getsize(f"{work}/src/out/qdpk.dll")
        print(f"sources: 1 MiB program, {PICTURES} pictures, {SPEECH_S} s of speech in {WAVES} wave files; "
              f"package {size} bytes; {rounds} rounds, medians")
        for name, t in parts.items():
            print(f"  {name:8s} {statistics.median(t):7.3f} s")
        tools_s, release_s = statistics.median(tools), statistics.median(release)
        ratio = release_s / tools_s
        print(f"  the four  {tools_s:7.3f} s")
        print(f"  release   {release_s:7.3f} s")
        print(f"release / (hdrgen + imggen + voxgen + pack) = {ratio:.2f} (goal <= {GOAL})")
        return 0 if ratio <= GOAL else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
