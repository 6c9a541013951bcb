#!/usr/bin/env python3
"""Writes resources/sounds/click.wav: the player's click, 40 ms of 16-bit mono PCM at 44100 Hz
(a 2.2 kHz tone over a short noise burst, fading out fast). Deterministic: rerun to remake it."""
import math
import os
import random
import struct
import wave

RATE = 44100
LENGTH = int(RATE * 0.040)

def main():
    rng = random.Random(17)
    frames = bytearray()
    for i in range(LENGTH):
        t = i / RATE
        attack = min(1.0, i / 40.0)
        decay = math.exp(-t * 140.0)
        tone = math.sin(2 * math.pi * 2200 * t)
        noise = rng.uniform(-1, 1) * math.exp(-t * 600.0)
        sample = 0.7 * attack * decay * (0.75 * tone + 0.25 * noise)
        frames += struct.pack('<h', max(-32767, min(32767, int(sample * 32767))))
    out = os.path.join(os.path.dirname(__file__), '..', '..', 'resources', 'sounds', 'click.wav')
    with wave.open(os.path.normpath(out), 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))

if __name__ == '__main__':
    main()
